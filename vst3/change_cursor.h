// The host's parameter changes for one block, read in sample order.
#pragma once

#include "editions.h"
#include "vst3abi.h"

namespace lumeno_vst3 {

// Audio thread: no allocation, a cursor per queue of one of our parameters.
// A queue for an id the edition does not have is passed over.
class ChangeCursor {
public:
    ChangeCursor(vst3::IParameterChanges* changes, int numParameters)
    {
        if (!changes)
            return;
        const vst3::int32 queues = changes->getParameterCount();
        for (vst3::int32 q = 0; q < queues && count_ < kMaxQueues; ++q) {
            vst3::IParamValueQueue* queue = changes->getParameterData(q);
            if (!queue)
                continue;
            const vst3::ParamID id = queue->getParameterId();
            const vst3::int32 points = queue->getPointCount();
            if (id < static_cast<vst3::ParamID>(numParameters) && points > 0)
                cursors_[count_++] = Cursor{queue, id, points, 0};
        }
    }

    // The offset of the earliest change not yet applied, never before
    // `from`; false when none is left.
    bool next(vst3::int32 from, vst3::int32& offset)
    {
        bool found = false;
        for (int i = 0; i < count_; ++i) {
            vst3::int32 at = 0;
            if (!peek(cursors_[i], at))
                continue;
            if (at < from)
                at = from;
            if (!found || at < offset)
                offset = at;
            found = true;
        }
        return found;
    }

    // Calls apply(id, value) for every change due at or before `offset`,
    // in each queue's order.
    template <class Apply>
    void applyUpTo(vst3::int32 offset, Apply apply)
    {
        for (int i = 0; i < count_; ++i) {
            Cursor& c = cursors_[i];
            vst3::int32 at = 0;
            while (peek(c, at) && at <= offset) {
                vst3::ParamValue value = 0.0;
                if (c.queue->getPoint(c.index, at, value) == vst3::kResultOk)
                    apply(c.id, value);
                ++c.index;
            }
        }
    }

private:
    struct Cursor {
        vst3::IParamValueQueue* queue;
        vst3::ParamID id;
        vst3::int32 points;
        vst3::int32 index;
    };

    // The next point's offset; a point the queue cannot give is skipped.
    static bool peek(Cursor& c, vst3::int32& offset)
    {
        while (c.index < c.points) {
            vst3::ParamValue value = 0.0;
            if (c.queue->getPoint(c.index, offset, value) == vst3::kResultOk)
                return true;
            ++c.index;
        }
        return false;
    }

    // A host sends one queue per changed parameter; room for twice that.
    static constexpr int kMaxQueues = 2 * lumeno::kMaxParameters;
    Cursor cursors_[kMaxQueues];
    int count_ = 0;
};

}  // namespace lumeno_vst3
