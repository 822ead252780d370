#pragma once

#include "platform/ui/Application.h"

#include <QObject>

#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace valto::ui {

namespace detail {

template <class F, class Tuple, std::size_t N>
constexpr bool invocableWithFirst()
{
    return []<std::size_t... I>(std::index_sequence<I...>) {
        return std::is_invocable_v<F&, std::tuple_element_t<I, Tuple>...>;
    }(std::make_index_sequence<N>{});
}

// Calls f with the longest leading run of the signal's arguments it accepts, as Qt does.
template <std::size_t N, class F, class Tuple>
void invokeLongestPrefix(F& f, Tuple& args)
{
    if constexpr (invocableWithFirst<F, Tuple, N>()) {
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            std::invoke(f, std::get<I>(args)...);
        }(std::make_index_sequence<N>{});
    } else {
        static_assert(N > 0, "guardedConnect: the handler accepts no leading run of the signal's arguments");
        if constexpr (N > 0)
            invokeLongestPrefix<N - 1>(f, args);
    }
}

} // namespace detail

// Runs f; an exception leaving it goes to the module's exception hook instead of the caller.
// For event overrides and filters (keyPressEvent etc.). Returns false when f raised.
template <class F>
bool guarded(F&& f) noexcept
{
    try {
        std::forward<F>(f)();
        return true;
    } catch (...) {
        Application::handle(std::current_exception());
        return false;
    }
}

// Function-pointer connect whose slot runs inside guarded(): no exception raised by an event
// handler reaches Qt's event loop. The handler may take any leading run of the signal's arguments.
template <class Sender, class Signal, class Functor>
QMetaObject::Connection guardedConnect(const Sender* sender, Signal signal, const QObject* context, Functor&& f)
{
    return QObject::connect(sender, signal, context,
                            [fn = std::forward<Functor>(f)](auto&&... args) mutable -> void {
                                guarded([&] {
                                    auto tuple = std::forward_as_tuple(args...);
                                    detail::invokeLongestPrefix<sizeof...(args)>(fn, tuple);
                                });
                            });
}

} // namespace valto::ui
