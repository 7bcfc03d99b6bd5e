/*
 * Declares the special agents of three channels: two of them override a single call that goes to
 * Java, and the third keeps the base behaviour.
 */
#pragma once

#include "corekit/Sdk/Agent/BaseAgent/BaseSpecialAgent.h"

namespace CoreKit::Agent {

class Game4399SpecialAgent : public BaseSpecialAgent {
public:
    // Java "callCheckUpdate"().
    void callCheckUpdate() override;
};

class GooglePlaySpecialAgent : public BaseSpecialAgent {
public:
    // Java "callReview"().
    void callReview() override;
};

class iOSSpecialAgent : public BaseSpecialAgent {};

}  // namespace CoreKit::Agent
