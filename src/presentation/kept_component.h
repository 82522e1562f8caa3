#pragma once
// A component looked up once per object and kept, for the presentation passes that place the same
// labels every frame.

#include "platform/core/engine.h"

namespace lodestone {

// The first component of type T on an object, found once and kept while it lives: a component
// added later comes after it, so the search would find the same one.
template <class T>
class KeptComponent {
public:
    T* on(ls::GameObject* object);

private:
    ls::Ref<ls::GameObject> object_;
    ls::Ref<T> found_;
};

template <class T>
T* KeptComponent<T>::on(ls::GameObject* object) {
    if (!object) return nullptr;
    if (object_ == object)
        if (T* c = found_.get()) return c;
    object_ = object;
    found_ = object->getComponent<T>();
    return found_.get();
}

}  // namespace lodestone
