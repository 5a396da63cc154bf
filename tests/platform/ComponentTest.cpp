// The ownership tree: what an owner frees, in which order, and the design state.

#include "platform/Component.h"
#include "platform/Panel.h"

#include "PlatformTestSupport.h"

#include <string>
#include <vector>

namespace {

// Shared by both classes below and not emptied by itself, so a test that reads it clears it first.
std::vector<std::string> destroyed;

class Tracked : public TComponent {
public:
    Tracked(TComponent* owner, std::string name) : TComponent(owner) { SetName(std::move(name)); }
    // The body runs before the base destructors, so the name can still be read and an owner is
    // listed ahead of the components it frees.
    ~Tracked() override { destroyed.push_back(Name()); }
};

class TrackedPanel : public TPanel {
public:
    TrackedPanel(TComponent* owner, std::string name) : TPanel(owner) { SetName(std::move(name)); }
    ~TrackedPanel() override { destroyed.push_back(Name()); }
};

} // namespace

TEST(Ownership, OwnerFreesWhatItOwnsNewestFirstAndChildrenBeforeThemselves)
{
    destroyed.clear();
    auto* root = new Tracked(nullptr, "root");
    auto* a = new Tracked(root, "a");
    new Tracked(a, "a1");
    new Tracked(a, "a2");
    new Tracked(root, "b");
    // Only direct components count: "a" and "b", not the two that "a" owns.
    ASSERT_EQ(root->ComponentCount(), 2);
    delete root;
    // The owner's own destructor body runs first, then its components, newest first,
    // each of them freeing its own before it is gone.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"root", "b", "a", "a2", "a1"}));
}

TEST(Ownership, ComponentDestroyedAloneLeavesItsOwner)
{
    destroyed.clear();
    Tracked root(nullptr, "root");
    auto* a = new Tracked(&root, "a");
    auto* b = new Tracked(&root, "b");
    delete a;
    // The deleted component has taken itself off the list, so root does not free it a second time
    // when it goes out of scope.
    ASSERT_EQ(root.ComponentCount(), 1);
    EXPECT_EQ(root.Components(0), b);
    EXPECT_EQ(b->Owner(), &root);
}

TEST(Ownership, ParentWindowFreesItsChildControlsOwnedElsewhere)
{
    destroyed.clear();
    TForm form(nullptr);
    auto* outer = new TrackedPanel(&form, "outer");
    outer->SetParent(&form);
    auto* inner = new TrackedPanel(&form, "inner");
    // The form owns both panels, but "inner" sits on "outer". Deleting "outer" therefore frees
    // "inner" through the parent link, and both must also leave the form's component list, or the
    // form would free them again.
    inner->SetParent(outer);
    ASSERT_EQ(form.ComponentCount(), 2);
    delete outer;
    EXPECT_EQ(destroyed, (std::vector<std::string>{"outer", "inner"}));
    EXPECT_EQ(form.ComponentCount(), 0);
    EXPECT_EQ(form.ControlCount(), 0);
}

TEST(Ownership, DesignStateReachesOwnedComponentsNowAndLater)
{
    Tracked root(nullptr, "root");
    auto* before = new Tracked(&root, "before");
    root.SetDesigning(true);
    // Created while its owner is already in the design state, so it has to take the state over on
    // joining.
    auto* after = new Tracked(&root, "after");
    EXPECT_TRUE(before->Designing());
    EXPECT_TRUE(after->Designing());
    root.SetDesigning(false);
    EXPECT_FALSE(before->Designing());
    EXPECT_FALSE(after->Designing());
}
