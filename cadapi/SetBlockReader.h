#pragma once

// Reads a selection set in chunks whichever way the set offers: an
// in-process set is a BlockReader itself; a set served by a host streams the
// chunks of its ReadBlocks member over the connection.

#include "BlockBatch.h"

#include "platform/automation/AutoObject.h"
#include "platform/automation/Stream.h"

namespace vantora::cadapi {

class SetBlockReader : public BlockReader {
public:
    explicit SetBlockReader(automation::ObjectPtr set);

    // False when the set can be read neither way (not a set, an older host).
    bool ReadBlocks(const BlockBatchRequest& request,
                    const std::function<bool(const BlockBatch&)>& sink) override;
    bool AllowsCallsWhileReading() const override;

private:
    automation::ObjectPtr set_;
    BlockReader* own_;  // the set itself when it reads itself
    automation::StreamingObject* streaming_;
};

}  // namespace vantora::cadapi
