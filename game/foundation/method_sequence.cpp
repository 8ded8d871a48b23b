/*
 * Plays a stored list of steps as one coroutine on a host component. PlaySequence starts Process,
 * which awaits the variant's OnProcess and then raises the end callback; the variants differ in
 * how they wait before each RaiseStep. sequenceRoutine is the shared link: it tells whether a play
 * is running and is what StopSequence acts on.
 */
#include "game/foundation/method_sequence.h"

BaseMethodSequence::BaseMethodSequence(engine::Component* taskHolder, Callback OnSequenceStep,
                                       Callback OnEndSequence)
    : taskHolder(taskHolder),
      OnSequenceStep(std::move(OnSequenceStep)),
      OnEndSequence(std::move(OnEndSequence)) {}

BaseMethodSequence::~BaseMethodSequence() {
    StopSequence();
}

void BaseMethodSequence::PlaySequence(bool forceRestart) {
    if (IsPlaying()) {
        if (!forceRestart)
            return;
        // The old play must end first: both would walk the same steps, and the single handle could
        // stop only the newer one.
        StopSequence();
    }
    // Without a host the play is dropped, and neither callback is called.
    if (!taskHolder)
        return;
    engine::TaskHandle handle = taskHolder->StartTask(Process());
    // A play with nothing to wait for has already ended inside StartTask, and
    // its end callback may have started a new play whose handle is kept.
    if (!handle.Done())
        sequenceRoutine = std::move(handle);
}

void BaseMethodSequence::StopSequence() {
    if (sequenceRoutine) {
        if (engine::Component* holder = taskHolder.Get()) {
            holder->StopTask(sequenceRoutine);
        } else {
            // The host is gone, so the task is stopped through the engine directly rather than
            // through the component.
            engine::Tasks::Stop(sequenceRoutine);
        }
    }
    // Cleared in every case, so a second stop finds an empty handle and does nothing.
    sequenceRoutine = {};
}

engine::Task BaseMethodSequence::Process() {
    co_await OnProcess();
    // Idle before the end callback, so that it may start a fresh play.
    sequenceRoutine = {};
    if (OnEndSequence)
        OnEndSequence();
}

MethodEnumeratorsSequence::MethodEnumeratorsSequence(engine::Component* taskHolder,
                                                     Callback OnSequenceStep,
                                                     Callback OnEndSequence,
                                                     std::vector<Step> enumerators)
    : BaseMethodSequence(taskHolder, std::move(OnSequenceStep), std::move(OnEndSequence)),
      _enumerators(std::move(enumerators)) {}

engine::Task MethodEnumeratorsSequence::OnProcess() {
    for (const Step& step : _enumerators) {
        // An empty step is skipped but still raises the step callback, so a full play of three
        // steps gives three callbacks even when one is empty.
        if (step)
            co_await step();
        RaiseStep();
    }
}

MethodLoopsSequence::MethodLoopsSequence(engine::Component* taskHolder, Callback OnSequenceStep,
                                         Callback OnEndSequence, std::vector<Condition> sequences)
    : BaseMethodSequence(taskHolder, std::move(OnSequenceStep), std::move(OnEndSequence)),
      _sequences(std::move(sequences)) {}

engine::Task MethodLoopsSequence::OnProcess() {
    for (const Condition& condition : _sequences) {
        // Tested before waiting, so a condition that is false at once costs no frame, while one
        // that returns true twice and then false waits two frames. An empty condition counts as
        // finished.
        while (condition && condition())
            co_await engine::NextFrame();
        RaiseStep();
    }
}

MethodYieldsSequence::MethodYieldsSequence(engine::Component* taskHolder, Callback OnSequenceStep,
                                           Callback OnEndSequence,
                                           std::vector<KeepWaiting> instructions)
    : BaseMethodSequence(taskHolder, std::move(OnSequenceStep), std::move(OnEndSequence)),
      _instructions(std::move(instructions)) {}

engine::Task MethodYieldsSequence::OnProcess() {
    for (const KeepWaiting& keepWaiting : _instructions) {
        // Asked once before the await, so a wait that is already over, or empty, goes straight to
        // its step callback.
        if (keepWaiting && keepWaiting())
            co_await engine::While(keepWaiting);
        RaiseStep();
    }
}
