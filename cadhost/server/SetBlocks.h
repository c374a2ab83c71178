#pragma once

// Where the host's answer to ReadBlocks comes from.

#include "platform/automation/AutoObject.h"
#include "platform/automation/BlockBatch.h"

#include <functional>

namespace vantora::automation {

using BlockSink = std::function<bool(const BlockBatch&)>;

// The chunks of a selection set: from the object's own BlockReader where it
// has one, else (a selection set of a model without one) by walking the set
// through its members. False, before sink is called, for any other object.
bool ServeBlocks(AutoObject& target, const BlockBatchRequest& request, const BlockSink& sink);

// Walks a selection set item by item through the members a client would
// call (Item, layer, handle, getxdata, HasAttributes, Name, GetAttributes),
// with the outcome of each getter as that client would see it.
bool ReadSetBlocks(AutoObject& set, const BlockBatchRequest& request, const BlockSink& sink);

}  // namespace vantora::automation
