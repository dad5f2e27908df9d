#pragma once
// One way to sort a caught failure, written once instead of at every catch:
//   - cancellation passes through unchanged (rethrown), unless a handler
//     names platform::Cancelled itself;
//   - an error a handler names goes to the first handler that names it (or a
//     base of it), in the order given, as a chain of catch clauses would;
//   - the rest goes to the failure observer with where it was caught.
// A handler never sees cancellation unless it names Cancelled exactly, so
// `const std::exception&` means "every failure is expected here".
//
// Two ways in, one way of sorting.
//
// catching(body, handlers...) runs the body and sorts what it throws; the
// handlers return nothing, and the result is the body's value in an optional
// (empty when the body failed), or for a body without a value, true when it
// finished:
//   // A title the model could not shorten stays as it is.
//   const auto answer = platform::catching([&] { return model->write(prompt, token); },
//                                          [](const std::exception&) {});
//   if (!answer) return title;
//
// handle(error, handlers...) sorts a failure already caught, inside one
// catch-all or from a stored exception_ptr:
//   } catch (...) {
//       return platform::handle(std::current_exception(),
//                               [](const EngineError& e) { return e.text(); })
//           .value_or(fallback);
//   }
// What handle() gives back:
//   - handlers that return nothing: true when one took the failure, false
//     when it went to the observer;
//   - handlers that return a value: that value (the handlers' common type)
//     in an optional, empty when the failure went to the observer.
// What a handler throws reaches the caller; a handler's `throw;` passes the
// failure it was given on unchanged.
#include <exception>
#include <functional>
#include <optional>
#include <source_location>
#include <type_traits>
#include <utility>

#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/Failure.hpp"

namespace velmoran::platform {

// A caught failure and where it was caught. Made implicitly from the
// exception_ptr at the call of handle(), so the observer hears that line;
// code that classifies for its caller passes the caller's place instead.
struct Caught {
    Caught(std::exception_ptr error, std::source_location where = std::source_location::current())
        : error(std::move(error)), where(where) {}
    std::exception_ptr error;
    std::source_location where;
};

namespace handling {

// The error a handler takes (its one parameter, a const reference) and what
// it returns.
template <class F>
struct Takes : Takes<decltype(&std::remove_cvref_t<F>::operator())> {};
template <class C, class R, class E>
struct Takes<R (C::*)(E) const> {
    static_assert(std::is_lvalue_reference_v<E> && std::is_const_v<std::remove_reference_t<E>>,
                  "a handler takes the error it names by const reference");
    using Error = std::remove_cvref_t<E>;
    using Result = R;
};
template <class C, class R, class E>
struct Takes<R (C::*)(E)> : Takes<R (C::*)(E) const> {};

template <class H>
using ErrorOf = typename Takes<H>::Error;

template <class... Hs>
struct Results {
    static constexpr bool none = (std::is_void_v<typename Takes<Hs>::Result> && ...);
    static constexpr bool all = (!std::is_void_v<typename Takes<Hs>::Result> && ...);
    static_assert(none || all, "handlers either all return a value or all return nothing");
};

template <class... Hs>
struct Outcome {
    using type = bool;
};
template <class H, class... Hs>
    requires Results<H, Hs...>::all
struct Outcome<H, Hs...> {
    using type = std::optional<std::common_type_t<typename Takes<H>::Result, typename Takes<Hs>::Result...>>;
};

template <class Out, class H, class E>
Out give(H& handler, const E& error) {
    if constexpr (std::is_same_v<Out, bool>) {
        handler(error);
        return true;
    } else {
        return Out(handler(error));
    }
}

// Called with the failure in flight: tries each handler as a catch clause
// would, leaving out any that names Cancelled (settled before).
template <class Out>
Out sort(const Caught& caught) {
    reportFailure(Failure{Failure::Kind::threw, caught.error, caught.where});
    return Out{};
}
template <class Out, class H, class... Hs>
Out sort(const Caught& caught, H& handler, Hs&... rest) {
    if constexpr (std::is_same_v<ErrorOf<H>, Cancelled>) {
        return sort<Out>(caught, rest...);
    } else {
        try {
            throw;
        } catch (const ErrorOf<H>& error) {
            return give<Out>(handler, error);
        } catch (...) {
            return sort<Out>(caught, rest...);
        }
    }
}

// Called with a Cancelled in flight: the first handler naming it, else on.
template <class Out>
Out cancel() {
    throw;
}
template <class Out, class H, class... Hs>
Out cancel(H& handler, Hs&... rest) {
    if constexpr (std::is_same_v<ErrorOf<H>, Cancelled>) {
        try {
            throw;
        } catch (const Cancelled& cancelled) {
            return give<Out>(handler, cancelled);
        }
    } else {
        return cancel<Out>(rest...);
    }
}

}  // namespace handling

template <class... Handlers>
typename handling::Outcome<Handlers...>::type handle(const Caught& caught, Handlers&&... handlers) {
    using Out = typename handling::Outcome<Handlers...>::type;
    if (!caught.error) return Out{};
    try {
        std::rethrow_exception(caught.error);
    } catch (const Cancelled&) {
        return handling::cancel<Out>(handlers...);
    } catch (...) {
        return handling::sort<Out>(caught, handlers...);
    }
}

namespace handling {

// What catching() gives: the body's value, or whether a body without one
// finished.
template <class T>
struct Attempt : std::optional<T> {};
template <>
struct Attempt<void> {
    bool finished = false;
    explicit operator bool() const { return finished; }
};

}  // namespace handling

// A class only so that the place of the call can follow the handlers; used
// as a function.
template <class Body, class... Handlers>
struct catching : handling::Attempt<std::remove_cvref_t<std::invoke_result_t<Body&>>> {
    static_assert(handling::Results<Handlers...>::none,
                  "catching's handlers return nothing; sort into values with handle()");

    catching(Body&& body, Handlers&&... handlers, std::source_location where = std::source_location::current()) {
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<Body&>>) {
                body();
                this->finished = true;
            } else {
                this->emplace(body());
            }
        } catch (...) {
            handle(Caught(std::current_exception(), where), handlers...);
        }
    }
};
template <class Body, class... Handlers>
catching(Body&&, Handlers&&...) -> catching<Body, Handlers...>;

}  // namespace velmoran::platform
