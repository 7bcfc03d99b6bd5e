/*
 * Declares abstract contracts only: set-up with a flag that can be read and set, plain or as a
 * task, dependency injection, and language switching. The flag and the set-up call are separate
 * virtuals, so nothing here links them; each implementer has to set the flag itself, as
 * LogHelper::Init does.
 */
#pragma once

// Initialisation and injection contracts of the shared services. (A C++ member cannot share its
// class's name, so the interfaces carry an "I" prefix.)

#include <any>
#include <string>
#include <vector>

#include "task/Task.h"

namespace Tandelle::Services::Core::Libs {

class IInit {
public:
    virtual ~IInit() = default;
    virtual bool IsInit() const = 0;
    virtual void SetIsInit(bool value) = 0;
    // Arguments arrive type-erased, so an implementer must any_cast each one to exactly the type
    // the caller stored.
    virtual void Init(std::vector<std::any> data) = 0;
};

// Declared but not defined: only the one- and two-argument specialisations below can be used as a
// base.
template <class... Ts>
class IInitEx;

template <class T>
class IInitEx<T> {
public:
    virtual ~IInitEx() = default;
    virtual bool IsInit() const = 0;
    virtual void SetIsInit(bool value) = 0;
    // What force does is up to the implementer; LogHelper refuses a repeated Init unless it is
    // true.
    virtual void Init(T t, bool force) = 0;
};

template <class T, class U>
class IInitEx<T, U> {
public:
    virtual ~IInitEx() = default;
    virtual bool IsInit() const = 0;
    virtual void SetIsInit(bool value) = 0;
    virtual void Init(T t, U u, bool force) = 0;
};

class ITaskInit {
public:
    virtual ~ITaskInit() = default;
    virtual bool IsInit() const = 0;
    virtual void SetIsInit(bool value) = 0;
    virtual platform::Task<void> Init(std::vector<std::any> data) = 0;
};

template <class... Ts>
class IInject;

template <class T>
class IInject<T> {
public:
    virtual ~IInject() = default;
    virtual void Inject(T t) = 0;
};

template <class T, class U>
class IInject<T, U> {
public:
    virtual ~IInject() = default;
    virtual void Inject(T t, U u) = 0;
};

template <class T, class U, class J>
class IInject<T, U, J> {
public:
    virtual ~IInject() = default;
    virtual void Inject(T t, U u, J j) = 0;
};

// Something that follows the game's language.
class ISwitchLanguage {
public:
    virtual ~ISwitchLanguage() = default;
    virtual void SwitchLanguage(std::string language) = 0;
};

}  // namespace Tandelle::Services::Core::Libs
