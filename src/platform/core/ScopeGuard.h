#pragma once

#include <utility>

namespace valto {

// Runs a callable on every exit of a scope, by return or by exception.
//   flag = true;
//   const ScopeGuard clear([&] { flag = false; });
template <class F>
class ScopeGuard {
public:
    explicit ScopeGuard(F f) : m_f(std::move(f)) {}
    ~ScopeGuard() { m_f(); }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

private:
    F m_f;
};

} // namespace valto
