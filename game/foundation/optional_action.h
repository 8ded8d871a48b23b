#pragma once
// An optional callback holder, possibly one-shot: the weapon animator holds
// one for the end of raising a weapon and one for the end of hiding it, and
// runs each when its animation event arrives.

#include <functional>
#include <vector>

class OptionalAction {
public:
    using Handler = std::function<void()>;

    explicit OptionalAction(Handler handler = nullptr, bool isOneShot = false);

    // True while a handler is set.
    bool CanExecute() const { return !_handler.empty(); }
    // Runs the chain in order; a one-shot holder drops it afterwards. With no
    // handler it logs "cant execute this handler" and does nothing.
    void Execute();
    // Appends a handler to the chain.
    void Modify(Handler modMethod);

    // Appends to the left operand's chain and returns that same holder.
    friend OptionalAction& operator+(OptionalAction& action, Handler handler) {
        action.Modify(std::move(handler));
        return action;
    }
    OptionalAction& operator+=(Handler handler) { return *this + std::move(handler); }

    bool isOneShot;

private:
    std::vector<Handler> _handler;
};
