#pragma once
// The ownership tree. A component is created with an owner and is freed by it: when an
// owner is destroyed it first frees every component it owns, the newest first. A component
// that is destroyed on its own leaves its owner's list.

#include <string>
#include <vector>

// Root of every platform object; its virtual destructor makes run-time type tests
// (dynamic_cast<TALed*>(Sender)) work on any sender.
class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

// Component state flags.
enum TComponentStateFlag : unsigned {
    csLoading = 0x01,
    csDestroying = 0x08,
    csDesigning = 0x10,
};
using TComponentState = unsigned;

class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;

    TComponent* Owner() const { return owner_; }
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const { return components_.at(static_cast<std::size_t>(index)); }

    const std::string& Name() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }

    TComponentState ComponentState() const { return state_; }
    // The design state: the component is being edited in a form designer. Setting it also
    // sets it on every component this one owns, now and later.
    bool Designing() const { return (state_ & csDesigning) != 0; }
    void SetDesigning(bool designing);
    // True from the moment the component's destruction has begun.
    bool Destroying() const { return (state_ & csDestroying) != 0; }

    // Frees every owned component, the newest first.
    void DestroyComponents();
    // Called once the component and the components it owns are fully set up (the end of
    // a window description); the default passes it on to the owned components.
    virtual void Loaded();

protected:
    // Marks the component and what it owns as being destroyed; destructors that may call
    // back into the platform call it first.
    void MarkDestroying();

private:
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);

    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
    std::string name_;
    int tag_ = 0;
    TComponentState state_ = 0;
};
