#pragma once

// Subject<T>: a hot stream fed by hand. Subscribers get what is sent after they joined; one that
// joins after the end gets the end. Copies share one subject. Callers send from one thread at a
// time.

#include <memory>

#include "rx/Observable.h"

namespace rx {

template <class T>
class Subject : public detail::SubjectHandle<T, detail::SubjectCore<T>> {
public:
    Subject() : detail::SubjectHandle<T, detail::SubjectCore<T>>(std::make_shared<detail::SubjectCore<T>>()) {}
};

}  // namespace rx
