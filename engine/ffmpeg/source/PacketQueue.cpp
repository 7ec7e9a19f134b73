/*
 * Keeps one stream's packets in order with running byte and media-time totals; a null packet marks
 * the end and adds no bytes, and takeAll resets every total.
 */
#include "source/PacketQueue.h"

#include <algorithm>
#include <utility>

namespace engine::ff {

void PacketQueue::push(QueuedPacket p) {
    if (!p.packet)
        ended_ = true;
    else
        bytes_ += p.packet->size;
    // An empty queue restarts the furthest end, since pop never lowers it; e.g. an end marker with
    // end 0 keeps the larger one.
    furthestEnd_ = q_.empty() ? p.end : std::max(furthestEnd_, p.end);
    q_.push_back(std::move(p));
}

QueuedPacket PacketQueue::pop() {
    QueuedPacket p = std::move(q_.front());
    q_.pop_front();
    if (p.packet)
        bytes_ -= p.packet->size;
    return p;
}

double PacketQueue::seconds() const {
    if (q_.empty())
        return 0;
    // E.g. front start 10.0 and furthest end 12.5 gives 2.5 s; 0 when the ends lie before the
    // front.
    return std::max(0.0, furthestEnd_ - q_.front().start);
}

void PacketQueue::clear() {
    takeAll();
}

std::deque<QueuedPacket> PacketQueue::takeAll() {
    std::deque<QueuedPacket> taken = std::exchange(q_, {});
    bytes_ = 0;
    furthestEnd_ = 0;
    ended_ = false;
    return taken;
}

} // namespace engine::ff
