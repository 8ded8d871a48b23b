#pragma once
// A fixed list of steps run one after another as one task on a host
// component, with an optional callback after each step and one at the end.
// The variants differ in what a step is: a task (MethodEnumeratorsSequence),
// a condition polled once a frame (MethodLoopsSequence) or a wait object
// asked each frame whether to keep waiting (MethodYieldsSequence).
//
// A sequence can be played any number of times; each play starts again at
// the first step. Main thread only.

#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/task.h"

class BaseMethodSequence {
public:
    using Callback = std::function<void()>;

    BaseMethodSequence(engine::Component* taskHolder, Callback OnSequenceStep,
                       Callback OnEndSequence);
    // Stops a running play: its task refers to this object.
    virtual ~BaseMethodSequence();
    BaseMethodSequence(const BaseMethodSequence&) = delete;
    BaseMethodSequence& operator=(const BaseMethodSequence&) = delete;

    // Does nothing while playing unless forceRestart, which first stops the
    // running play without its end callback.
    void PlaySequence(bool forceRestart = false);
    // Stops without any callback.
    void StopSequence();
    // The task itself, not just its handle: deactivating the host stops the
    // task behind the sequence's back.
    bool IsPlaying() const { return sequenceRoutine.IsRunning(); }

protected:
    // The variant's steps, run as a nested task.
    virtual engine::Task OnProcess() = 0;
    void RaiseStep() const {
        if (OnSequenceStep)
            OnSequenceStep();
    }

    engine::Ref<engine::Component> taskHolder;
    engine::TaskHandle sequenceRoutine;  // empty when idle
    Callback OnSequenceStep;
    Callback OnEndSequence;

private:
    engine::Task Process();
};

class MethodEnumeratorsSequence final : public BaseMethodSequence {
public:
    // Each step makes a fresh task, so that every play runs it from its start.
    using Step = std::function<engine::Task()>;

    MethodEnumeratorsSequence(engine::Component* taskHolder, Callback OnSequenceStep,
                              Callback OnEndSequence, std::vector<Step> enumerators);

protected:
    // Runs each task to its end in turn, with the step callback after each.
    engine::Task OnProcess() override;

private:
    std::vector<Step> _enumerators;
};

class MethodLoopsSequence final : public BaseMethodSequence {
public:
    // A step runs while its condition returns true.
    using Condition = std::function<bool()>;

    MethodLoopsSequence(engine::Component* taskHolder, Callback OnSequenceStep,
                        Callback OnEndSequence, std::vector<Condition> sequences);

protected:
    // Calls the current condition once a frame; the first false raises the
    // step callback and goes on to the next condition in the same frame.
    engine::Task OnProcess() override;

private:
    std::vector<Condition> _sequences;
};

class MethodYieldsSequence final : public BaseMethodSequence {
public:
    // A wait object: asked each frame, true while it keeps waiting.
    using KeepWaiting = std::function<bool()>;

    MethodYieldsSequence(engine::Component* taskHolder, Callback OnSequenceStep,
                         Callback OnEndSequence, std::vector<KeepWaiting> instructions);

protected:
    // Waits on each in turn, with the step callback after each.
    engine::Task OnProcess() override;

private:
    std::vector<KeepWaiting> _instructions;
};
