/*
 * Forwards a component's coroutines and timed calls to the host's scheduler, naming the component
 * as their owner so that one call can stop them all. Destroy only marks the component and stops
 * that work; from then on starting anything new is refused, while cancelling and asking still
 * work.
 */
#include "host/component.h"

#include "host/engine.h"
#include "host/host.h"
#include "host/scene.h"

namespace host {

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Before the component is awoken only the flag changes, with no callback.
    if (!awoken_ || destroyRequested_) return;
    if (enabled)
        OnEnable();
    else
        OnDisable();
}

void Component::Destroy() {
    if (destroyRequested_) return;
    // For a persistent component, Engine::Frame later finds this mark and runs the callbacks
    // through DestroyComponent.
    destroyRequested_ = true;
    if (host_) host_->scheduler->StopAllOf(this);
}

RoutineHandle Component::StartCoroutine(Routine routine) {
    if (destroyRequested_ || !host_) return {};
    return host_->scheduler->Start(std::move(routine), this);
}

void Component::StopAllCoroutines() {
    if (host_) host_->scheduler->StopAllOf(this);
}

void Component::Invoke(std::string name, float seconds, std::function<void()> fn) {
    if (destroyRequested_ || !host_) return;
    host_->scheduler->Invoke(this, std::move(name), seconds, std::move(fn));
}

void Component::InvokeRepeating(std::string name, float first, float every,
                                std::function<void()> fn) {
    if (destroyRequested_ || !host_) return;
    host_->scheduler->InvokeRepeating(this, std::move(name), first, every, std::move(fn));
}

void Component::CancelInvoke(std::string_view name) {
    if (host_) host_->scheduler->CancelInvoke(this, name);
}

bool Component::IsInvoking(std::string_view name) const {
    return host_ && host_->scheduler->IsInvoking(this, name);
}

}  // namespace host
