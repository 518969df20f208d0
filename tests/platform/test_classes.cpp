/*
 * Exercises the component base classes: unqualified class names, the two-way Assign/AssignTo
 * protocol and its error, owner lists that delete owned components last-first, the
 * BeginLoading/EndLoading/Loaded sequence, design-state propagation and the small TSet value type.
 * The helper types in the testing namespace supply each side of the assignment protocol and a
 * component that logs its own destruction, so the tests can check the order in which things
 * happen.
 */
#include "Plt_classes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace cartaris;

namespace cartaris::testing {

struct TColorPair : TPersistent {
    int Fore = 0, Back = 0;
    // Copies only from another TColorPair; any other source goes to the base, which the next test
    // shows handing the work to the source's AssignTo or throwing EConvertError.
    void Assign(const TPersistent& Source) override {
        if (auto* p = dynamic_cast<const TColorPair*>(&Source)) {
            Fore = p->Fore;
            Back = p->Back;
            return;
        }
        TPersistent::Assign(Source);
    }
};

// Knows how to copy itself into a TColorPair, which knows nothing of it.
struct TGrayLevel : TPersistent {
    int Level = 0;
    void AssignTo(TPersistent& Dest) const override {
        if (auto* p = dynamic_cast<TColorPair*>(&Dest)) {
            p->Fore = p->Back = Level;
            return;
        }
        TPersistent::AssignTo(Dest);
    }
};

struct TOther : TPersistent {};

// Records its destruction in a shared log.
class TLogged : public TComponent {
public:
    TLogged(TComponent* AOwner, std::string Tag, std::vector<std::string>* Log)
        : TComponent(AOwner), FTag(std::move(Tag)), FLog(Log) {}
    // The entry is logged before the TComponent base destructor runs, so an owner's tag appears
    // ahead of the tags of the components it then deletes.
    ~TLogged() override { FLog->push_back(FTag); }
    TComponent* Victim = nullptr; // deleted by this one's destructor

private:
    std::string FTag;
    // Not owned; the vector must outlive every TLogged that writes to it.
    std::vector<std::string>* FLog;
};

} // namespace cartaris::testing

namespace {

using namespace cartaris::testing;

struct TAnon : TObject {};

TEST(Classes, ClassNameIsUnqualified) {
    TComponent c(nullptr);
    EXPECT_EQ(c.ClassName(), "TComponent");
    TColorPair p;
    const TPersistent& asBase = p;
    EXPECT_EQ(asBase.ClassName(), "TColorPair"); // the dynamic class
    EXPECT_EQ(TAnon().ClassName(), "TAnon");
}

TEST(Classes, AssignBothDirectionsAndError) {
    TColorPair a, b;
    b.Fore = 3;
    b.Back = 4;
    a.Assign(b);
    EXPECT_EQ(a.Fore, 3);
    EXPECT_EQ(a.Back, 4);

    TGrayLevel g;
    g.Level = 9;
    a.Assign(g); // TColorPair hands the unknown source to its AssignTo
    EXPECT_EQ(a.Fore, 9);
    EXPECT_EQ(a.Back, 9);

    TOther o;
    try {
        a.Assign(o);
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "Cannot assign a TOther to a TColorPair");
    }
    try {
        // TGrayLevel has no Assign override and TColorPair no AssignTo, so the base path ends in
        // the error.
        g.Assign(a); // neither side knows this direction
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "Cannot assign a TColorPair to a TGrayLevel");
    }
}

TEST(Classes, OwnerDeletesWhatIsLeftLastFirst) {
    std::vector<std::string> log;
    auto owner = std::make_unique<TLogged>(nullptr, "owner", &log);
    auto* c1 = MakeOwned<TLogged>(owner.get(), "c1", &log);
    auto* c2 = MakeOwned<TLogged>(owner.get(), "c2", &log);
    auto* c3 = MakeOwned<TLogged>(owner.get(), "c3", &log);
    MakeOwned<TLogged>(c1, "c1.1", &log);
    ASSERT_EQ(owner->ComponentCount(), 3);
    EXPECT_EQ(owner->Components(2), c3);
    EXPECT_EQ(owner->Components(3), nullptr);
    EXPECT_EQ(owner->Components(-1), nullptr);
    EXPECT_EQ(c2->Owner(), owner.get());

    delete c2; // leaves the owner's list
    EXPECT_EQ(log, std::vector<std::string>{"c2"});
    ASSERT_EQ(owner->ComponentCount(), 2);
    EXPECT_EQ(owner->Components(0), c1);
    EXPECT_EQ(owner->Components(1), c3);

    owner.reset();
    // Deleting the owner logs "owner" first, then its remaining components from last to first, c3
    // then c1, and c1's own teardown then deletes c1.1.
    EXPECT_EQ(log, (std::vector<std::string>{"c2", "owner", "c3", "c1", "c1.1"}));
}

TEST(Classes, OwnedComponentMayDeleteASiblingWhileTheOwnerGoes) {
    std::vector<std::string> log;
    {
        TComponent owner(nullptr);
        auto* a = MakeOwned<TLogged>(&owner, "a", &log);
        MakeOwned<TLogged>(&owner, "b", &log);
        struct TKiller : TLogged {
            using TLogged::TLogged;
            ~TKiller() override { delete Victim; }
        };
        auto* k = MakeOwned<TKiller>(&owner, "k", &log);
        k->Victim = a;
    }
    // The owner goes last-first, so k is deleted first; its destructor deletes a before k's own
    // entry is logged, and a has already left the owner's list by the time the owner moves on to
    // b.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "k", "b"}));
}

TEST(Classes, MakeOwnedNeedsAnOwner) {
    EXPECT_THROW(MakeOwned<TComponent>(nullptr), std::invalid_argument);
}

TEST(Classes, LoadingProtocol) {
    // A component that defers work to Loaded while it is being read.
    struct TReadable : TComponent {
        using TComponent::TComponent;
        int Value = 0, Applied = 0, LoadedCalls = 0;
        void SetValue(int v) {
            Value = v;
            // While csLoading is set the value is only stored; Loaded applies it once EndLoading
            // runs.
            if (!ComponentState().Contains(csLoading))
                Applied = v;
        }
        void Loaded() override {
            TComponent::Loaded();
            ++LoadedCalls;
            Applied = Value;
        }
    } c(nullptr);

    c.EndLoading(); // not loading: nothing to finish
    EXPECT_EQ(c.LoadedCalls, 0);
    c.BeginLoading();
    EXPECT_TRUE(c.ComponentState().Contains(csLoading));
    c.SetValue(5);
    EXPECT_EQ(c.Applied, 0);
    c.EndLoading();
    EXPECT_EQ(c.LoadedCalls, 1);
    EXPECT_EQ(c.Applied, 5);
    EXPECT_FALSE(c.ComponentState().Contains(csLoading));
    c.EndLoading();
    EXPECT_EQ(c.LoadedCalls, 1);
}

TEST(Classes, DesigningReachesOwnedComponentsAndNameIsKept) {
    TComponent owner(nullptr);
    auto* child = MakeOwned<TComponent>(&owner);
    child->SetName("GeoMap1");
    owner.SetDesigning(true);
    EXPECT_TRUE(child->ComponentState().Contains(csDesigning));
    // The second argument false keeps the change on the owner alone, so the child stays in design
    // state.
    owner.SetDesigning(false, false);
    EXPECT_FALSE(owner.ComponentState().Contains(csDesigning));
    EXPECT_TRUE(child->ComponentState().Contains(csDesigning));
    EXPECT_EQ(child->Name(), "GeoMap1");
}

TEST(Classes, SetOperations) {
    enum E : uint8_t { a, b, c };
    TSet<E> s{a, c};
    EXPECT_TRUE(s.Contains(a));
    EXPECT_FALSE(s.Contains(b));
    // + is union, - difference and * intersection.
    EXPECT_EQ(s + TSet<E>{b}, (TSet<E>{a, b, c}));
    EXPECT_EQ(s - TSet<E>{a}, TSet<E>{c});
    EXPECT_EQ((s * TSet<E>{b, c}), TSet<E>{c});
    EXPECT_TRUE(TSet<E>{a}.Exclude(a).Empty());
}

} // namespace
