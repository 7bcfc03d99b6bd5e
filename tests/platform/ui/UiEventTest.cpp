/*
 * Checks that event listeners run in the order they were added, and that one may remove itself
 * during an invocation without the next being skipped.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/UiEvent.h"

namespace {

TEST(UiEventTest, ListenersRunInOrderAndMayRemoveThemselvesWhileItRuns) {
    platform::UiEvent onClick;
    std::vector<std::string> ran;
    platform::UiEvent::Token once = 0;
    // Captured by reference, as the token is known only once AddListener has returned.
    once = onClick.AddListener([&] {
        ran.push_back("once");
        onClick.RemoveListener(once);
    });
    onClick.AddListener([&] { ran.push_back("always"); });

    onClick.Invoke();
    onClick.Invoke();
    EXPECT_EQ(ran, (std::vector<std::string>{"once", "always", "always"}));
    EXPECT_FALSE(onClick.RemoveListener(once));
    onClick.RemoveAllListeners();
    EXPECT_EQ(onClick.ListenerCount(), 0u);
}

}  // namespace
