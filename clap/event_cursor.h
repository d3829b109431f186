// The host's parameter events for one block or flush, in the list's order;
// every other event (other types, other spaces, short records) is passed
// over. Audio thread: no allocation.
#pragma once

#include <cstdint>

#include "clapabi.h"

namespace lumeno_clap {

class EventCursor {
public:
    explicit EventCursor(const clap::InputEvents* list)
        : list_(list), count_(list && list->size && list->get ? list->size(list) : 0)
    {
    }

    // The next parameter value event; null when none is left.
    const clap::EventParamValue* next()
    {
        while (index_ < count_) {
            const clap::EventHeader* header = list_->get(list_, index_++);
            if (header && header->space_id == clap::kCoreEventSpaceId && header->type == clap::kEventParamValue &&
                header->size >= sizeof(clap::EventParamValue))
                return reinterpret_cast<const clap::EventParamValue*>(header);
        }
        return nullptr;
    }

private:
    const clap::InputEvents* list_;
    std::uint32_t count_;
    std::uint32_t index_ = 0;
};

}  // namespace lumeno_clap
