// Component model of the host framework: the root object, persistent objects
// that copy themselves with Assign, and components that own other components.
#pragma once

#include "Plt_export.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace cartaris {

// ---------------------------------------------------------------------------
// Small set of enumeration values (the framework's "set of"), for flag sets
// such as the component state, the shift state and the control style. The
// enumeration's values must lie in 0..63.

template <class E> class TSet {
    static_assert(std::is_enum_v<E>, "a set holds values of an enumeration");

public:
    constexpr TSet() noexcept = default;
    constexpr TSet(std::initializer_list<E> Values) noexcept {
        for (E v : Values)
            Bits |= Bit(v);
    }

    constexpr bool Contains(E v) const noexcept { return (Bits & Bit(v)) != 0; }
    constexpr bool Empty() const noexcept { return Bits == 0; }
    constexpr TSet& Include(E v) noexcept {
        Bits |= Bit(v);
        return *this;
    }
    constexpr TSet& Exclude(E v) noexcept {
        Bits &= ~Bit(v);
        return *this;
    }

    /// Union, difference and intersection, as in the framework.
    friend constexpr TSet operator+(TSet a, TSet b) noexcept { return FromBits(a.Bits | b.Bits); }
    friend constexpr TSet operator-(TSet a, TSet b) noexcept { return FromBits(a.Bits & ~b.Bits); }
    friend constexpr TSet operator*(TSet a, TSet b) noexcept { return FromBits(a.Bits & b.Bits); }
    friend constexpr bool operator==(TSet, TSet) noexcept = default;

    /// Bit i stands for the value i.
    constexpr uint64_t ToBits() const noexcept { return Bits; }

private:
    static constexpr uint64_t Bit(E v) noexcept {
        const auto i = static_cast<unsigned>(v);
        return i < 64 ? uint64_t{1} << i : 0;
    }
    static constexpr TSet FromBits(uint64_t b) noexcept {
        TSet s;
        s.Bits = b;
        return s;
    }

    uint64_t Bits = 0;
};

// ---------------------------------------------------------------------------

/// Root of the class tree: a virtual destructor and the run-time class name.
class CARTARIS_API TObject {
public:
    TObject() = default;
    TObject(const TObject&) = default;
    TObject& operator=(const TObject&) = default;
    virtual ~TObject() = default;

    /// The dynamic class's name without its namespace, e.g. "TComponent".
    std::string ClassName() const;
};

/// The plain event: Sender only.
using TNotifyEvent = std::function<void(TObject* Sender)>;

/// A conversion or assignment between incompatible objects.
class CARTARIS_API EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const std::string& Msg) : std::runtime_error(Msg) {}
};

/// An object that can copy its state from another with Assign.
///
/// Assign is the receiving side, AssignTo the giving side. A class that can
/// copy from some sources overrides Assign and hands every other source to
/// TPersistent::Assign, which asks the source's AssignTo; a class that can
/// copy itself into some destinations overrides AssignTo and hands every
/// other destination to TPersistent::AssignTo. When neither side knows the
/// pair, EConvertError is raised.
///
/// The source is const on both paths: Assign reads it, and AssignTo is a
/// const member that writes only into Dest. An AssignTo override must not
/// call Dest.Assign for a pair that Dest's Assign hands back to AssignTo,
/// or the two would call each other without end.
class CARTARIS_API TPersistent : public TObject {
public:
    /// Copies Source's state into this object. Throws EConvertError
    /// "Cannot assign a <SourceClass> to a <DestClass>" when the pair is unknown.
    virtual void Assign(const TPersistent& Source);

    /// Copies this object's state into Dest. The base throws EConvertError
    /// "Cannot assign a <ThisClass> to a <DestClass>". Public so that any
    /// Assign can ask any source.
    virtual void AssignTo(TPersistent& Dest) const;
};

// ---------------------------------------------------------------------------

enum TComponentStateItem : uint8_t { csLoading, csDesigning, csDestroying };
using TComponentState = TSet<TComponentStateItem>;

/// A named object that may own other components.
///
/// Ownership works like a parent object in Qt: a component created with an
/// owner is deleted by that owner, and a component deleted first leaves its
/// owner's list. Owned components must therefore live on the heap, made with
/// `new T(owner)` or MakeOwned; a component made with a null owner belongs to
/// the caller (typically a std::unique_ptr). Components cannot be copied.
class CARTARIS_API TComponent : public TPersistent {
public:
    /// Registers with AOwner when it is not null.
    explicit TComponent(TComponent* AOwner);
    /// Deletes the owned components that are left (last inserted first),
    /// then leaves the owner's list.
    ~TComponent() override;

    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const noexcept { return FOwner; }
    /// Number of owned components.
    int32_t ComponentCount() const noexcept { return static_cast<int32_t>(FComponents.size()); }
    /// Owned component i, 0-based in order of insertion; nullptr outside 0..ComponentCount-1.
    TComponent* Components(int32_t i) const noexcept;

    const std::string& Name() const noexcept { return FName; }
    void SetName(const std::string& Value) { FName = Value; }

    TComponentState ComponentState() const noexcept { return FComponentState; }

    /// Marks this component (and, with SetChildren, every owned component)
    /// as being edited in a designer.
    void SetDesigning(bool Value, bool SetChildren = true);

    /// Loading protocol for a reader that restores properties: BeginLoading
    /// sets csLoading, the reader sets the properties, EndLoading calls
    /// Loaded, which clears csLoading. Setters may look at csLoading to defer
    /// work until Loaded. EndLoading without BeginLoading does nothing. Each
    /// component that is read goes through the protocol on its own.
    void BeginLoading();
    void EndLoading();

protected:
    /// Called by EndLoading once all properties are set. Overrides call the
    /// base, which clears csLoading, and then finish their own setup.
    virtual void Loaded();

    /// Sets csDestroying. The platform's destructors call it; a derived
    /// destructor may call it first so that its own setters see the flag.
    void Destroying() noexcept { FComponentState.Include(csDestroying); }

    /// Deletes the owned components now (last inserted first). A destructor
    /// calls it when its owned components must go while the derived object
    /// is still whole.
    void DestroyComponents() noexcept;

private:
    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent) noexcept;

    TComponent* FOwner = nullptr;
    std::vector<TComponent*> FComponents;
    std::string FName;
    TComponentState FComponentState;
};

/// Creates a T owned by AOwner and returns it; AOwner deletes it. Throws
/// std::invalid_argument when AOwner is null, because nothing would own the result.
template <class T, class... A> T* MakeOwned(TComponent* AOwner, A&&... Args) {
    static_assert(std::is_base_of_v<TComponent, T>, "only components have an owner");
    if (AOwner == nullptr)
        throw std::invalid_argument("MakeOwned: the owner is null");
    return new T(AOwner, std::forward<A>(Args)...); // the owner deletes it
}

} // namespace cartaris
