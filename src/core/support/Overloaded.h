#pragma once

namespace ruzovired {

// One callable out of several lambdas, for `std::visit` over a variant: each alternative goes to
// the lambda that takes it.
template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};

// Spelled out so that compilers without deduction for aggregates accept `Overloaded{...}` too.
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace ruzovired
