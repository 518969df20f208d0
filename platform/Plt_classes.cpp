/*
 * Implements the run-time class name, the Assign fallback and component ownership. A component
 * joins its owner's list when built; when destroyed it deletes the owned components still listed
 * and then leaves its owner's list. ClassName supplies the class names in the EConvertError that
 * AssignTo raises when no override knows the pair.
 */
#include "Plt_classes.h"

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace cartaris {

namespace {

// Demangled name with the namespaces of the outermost name removed; template
// arguments, if any, keep theirs.
std::string UnqualifiedName(const std::type_info& Type) {
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, so the unique_ptr releases it with std::free.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(Type.name(), nullptr, nullptr, &status), std::free);
    // When demangling fails, the mangled name from type_info is used unchanged.
    std::string full = (status == 0 && demangled) ? demangled.get() : Type.name();
    std::size_t start = 0;
    // depth counts open angle brackets and parentheses, so a '::' inside template arguments is
    // skipped; e.g. "a::b::T<c::d>" sets start after the second '::' and returns "T<c::d>".
    int depth = 0;
    for (std::size_t i = 0; i < full.size(); ++i) {
        const char c = full[i];
        if (c == '<' || c == '(')
            ++depth;
        else if (c == '>' || c == ')')
            --depth;
        else if (depth == 0 && c == ':' && i + 1 < full.size() && full[i + 1] == ':') {
            start = i + 2;
            // Steps over the second colon so it cannot start another pair.
            ++i;
        }
    }
    return full.substr(start);
}

} // namespace

std::string TObject::ClassName() const {
    return UnqualifiedName(typeid(*this));
}

// ---------------------------------------------------------------------------

void TPersistent::Assign(const TPersistent& Source) {
    // The receiving side's fallback asks the source, whose AssignTo may know the pair.
    Source.AssignTo(*this);
}

void TPersistent::AssignTo(TPersistent& Dest) const {
    throw EConvertError("Cannot assign a " + ClassName() + " to a " + Dest.ClassName());
}

// ---------------------------------------------------------------------------

TComponent::TComponent(TComponent* AOwner) {
    if (AOwner != nullptr)
        AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    // csDestroying is set before the owned components are deleted, so anything run during their
    // deletion sees it.
    Destroying();
    DestroyComponents();
    // FOwner is already null when the owner's DestroyComponents deletes this component, so the
    // owner's list is not searched then.
    if (FOwner != nullptr)
        FOwner->RemoveComponent(this);
}

TComponent* TComponent::Components(int32_t i) const noexcept {
    if (i < 0 || i >= ComponentCount())
        return nullptr;
    return FComponents[static_cast<std::size_t>(i)];
}

void TComponent::SetDesigning(bool Value, bool SetChildren) {
    if (Value)
        FComponentState.Include(csDesigning);
    else
        FComponentState.Exclude(csDesigning);
    if (SetChildren)
        for (TComponent* c : FComponents)
            c->SetDesigning(Value, true);
}

void TComponent::BeginLoading() {
    FComponentState.Include(csLoading);
}

void TComponent::EndLoading() {
    if (FComponentState.Contains(csLoading))
        Loaded();
}

void TComponent::Loaded() {
    FComponentState.Exclude(csLoading);
}

void TComponent::DestroyComponents() noexcept {
    // Detach before deleting, so the child's destructor does not search our
    // list, and take one at a time: a child's destructor may delete siblings.
    while (!FComponents.empty()) {
        TComponent* c = FComponents.back();
        FComponents.pop_back();
        c->FOwner = nullptr;
        delete c;
    }
}

void TComponent::InsertComponent(TComponent* AComponent) {
    FComponents.push_back(AComponent);
    AComponent->FOwner = this;
}

void TComponent::RemoveComponent(TComponent* AComponent) noexcept {
    auto it = std::find(FComponents.begin(), FComponents.end(), AComponent);
    if (it != FComponents.end())
        FComponents.erase(it);
    // FOwner is cleared even when AComponent was not in the list.
    AComponent->FOwner = nullptr;
}

} // namespace cartaris
