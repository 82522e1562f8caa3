#pragma once
// Lists of heap entries that keep their ended entries for reuse, so a steady stream of short-lived
// entries (tweens, timed calls) takes no new memory once the lists have grown.

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace ls {

// A kept entry if there is one, else a new one.
template <class T>
std::unique_ptr<T> takeSpare(std::vector<std::unique_ptr<T>>& spare) {
    if (spare.empty()) return std::make_unique<T>();
    std::unique_ptr<T> e = std::move(spare.back());
    spare.pop_back();
    return e;
}

// Moves the entries `ended` picks to `spare`, emptied; the others keep their order.
template <class T, class Ended>
void recycleEnded(std::vector<std::unique_ptr<T>>& list, std::vector<std::unique_ptr<T>>& spare,
                  Ended ended) {
    std::size_t live = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (ended(*list[i])) {
            *list[i] = T{};
            spare.push_back(std::move(list[i]));
        } else {
            if (live != i) list[live] = std::move(list[i]);
            ++live;
        }
    }
    list.resize(live);
}

}  // namespace ls
