// TContainer, the base of generated containers: it owns the elements that Add
// creates and frees them in the reverse order of creation. A generated container's
// constructor creates, configures and links, in that order, and holds no logic.
//
//   UnZip = Add<TWVUnZip>();
//   UnZip->Mode = TUnZipMode::Folder;
//   Link(UnZip->onLoadZIP, ListBox, &TWVListBox::doText);
#pragma once
#include "core/Element.h"
#include "core/Points.h"

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace core {

class TContainer {
public:
    TContainer() = default;
    virtual ~TContainer() { FreeElements(); }
    TContainer(const TContainer&) = delete;
    TContainer& operator=(const TContainer&) = delete;

    int Count() const { return static_cast<int>(Elements.size()); }

protected:
    // Creates an element (constructor arguments forwarded) that the container owns.
    template <class T, class... Args> T* Add(Args&&... args)
    {
        static_assert(std::is_base_of_v<TElement, T>, "a container holds elements");
        auto element = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = element.get();
        Elements.push_back(std::move(element));
        return raw;
    }

    // Frees the elements, last created first. Runs from the destructor; a derived
    // container may call it earlier from its own destructor.
    void FreeElements()
    {
        while (!Elements.empty()) {
            Elements.back().reset(); // the element may still look at the list while it goes
            Elements.pop_back();
        }
    }

private:
    std::vector<std::unique_ptr<TElement>> Elements;
};

} // namespace core
