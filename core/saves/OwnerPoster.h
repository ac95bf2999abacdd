// What a worker's job hands back goes through this: a step posted to its owner's thread that runs
// only while the owner (the catalogue, the second copy) is still there. A job holds a copy; it
// never holds the owner itself.
#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace saves {

template <class Owner> class OwnerPoster {
public:
    using Post = std::function<void(std::function<void()>)>;

    OwnerPoster(Post post, std::weak_ptr<Owner*> self)
        : post_(std::move(post)), self_(std::move(self)) {}

    void operator()(std::function<void(Owner&)> step) const {
        post_([self = self_, step = std::move(step)] {
            if (const auto alive = self.lock(); alive && *alive)
                step(**alive);
        });
    }

private:
    Post post_;
    std::weak_ptr<Owner*> self_;
};

} // namespace saves
