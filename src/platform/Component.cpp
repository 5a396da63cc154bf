#include "platform/Component.h"

#include <algorithm>

TComponent::TComponent(TComponent* AOwner)
{
    if (AOwner) {
        AOwner->InsertComponent(this);
        if (AOwner->Designing())
            state_ |= csDesigning;
    }
}

TComponent::~TComponent()
{
    MarkDestroying();
    DestroyComponents();
    if (owner_)
        owner_->RemoveComponent(this);
}

void TComponent::SetDesigning(bool designing)
{
    if (designing)
        state_ |= csDesigning;
    else
        state_ &= ~csDesigning;
    for (TComponent* component : components_)
        component->SetDesigning(designing);
}

void TComponent::MarkDestroying()
{
    if (Destroying())
        return;
    state_ |= csDestroying;
    for (TComponent* component : components_)
        component->MarkDestroying();
}

void TComponent::DestroyComponents()
{
    // Newest first; each one leaves the list as it is destroyed.
    while (!components_.empty()) {
        TComponent* component = components_.back();
        component->MarkDestroying();
        delete component;
    }
}

void TComponent::Loaded()
{
    // The list may not change while the components finish loading, but a copy keeps this
    // safe if one of them creates another.
    const std::vector<TComponent*> components = components_;
    for (TComponent* component : components)
        component->Loaded();
}

void TComponent::InsertComponent(TComponent* component)
{
    component->owner_ = this;
    components_.push_back(component);
}

void TComponent::RemoveComponent(TComponent* component)
{
    const auto it = std::find(components_.begin(), components_.end(), component);
    if (it != components_.end())
        components_.erase(it);
    component->owner_ = nullptr;
}
