// The bounds the network core keeps, whatever the peers do.
#pragma once

#include <QtGlobal>
#include <cstddef>

namespace orvela::server {

constexpr qint64 kMaxBody = 20ll * 1024 * 1024;
// Small requests (every data call) keep a reserve of their own, so that large declared bodies
// filling the budget never turn them away.
constexpr qint64 kSmallBody = 64 * 1024;
constexpr qint64 kSmallReserve = 32ll * 1024 * 1024;
// What parsing a large body builds beside it, as a multiple of its length (measured with
// plain string parameters, the costliest form).
constexpr qint64 kParseFactor = 5;
// An attachment is kept once more by the parser, and once by the operation.
constexpr qint64 kAttachmentFactor = 2;
constexpr qsizetype kMaxHead = 16 * 1024;
// The log-out, a request of this service's own beside the two interfaces.
constexpr const char *kSessionEndPath = "/soap/TerminarSessao";
constexpr size_t kRecvSlice = 4096; // what the engine gets per read, between looks at the deadline
constexpr long kMaxString = 16l * 1024 * 1024;
constexpr unsigned kMaxDepth = 32;
constexpr int kMaxAttributes = 16;
constexpr size_t kMaxOccurs = 1000;
constexpr qint64 kHeadDeadlineMs = 10000; // from the connection (or the head's first byte) to its end
constexpr qint64 kRateWindowMs = 5000;    // the rates are checked over windows this long
// A document request waits this long at most for a slot of its address (a peer that does not
// read holds one for about two rate windows).
constexpr qint64 kHeldDeadlineMs = 20000;
constexpr qint64 kMinBodyRate = 2048;  // bytes per second the peer sends, averaged over a window
constexpr qint64 kMinReplyRate = 2048; // bytes per second the peer takes, averaged over a window
constexpr int kMaxRequestsPerConnection = 1000;
// Replies wait in memory until the peer takes them: all but small ones are bounded per
// address, and all of them together, whatever their size.
constexpr qint64 kLargeReply = 64 * 1024;
constexpr qint64 kReplyMemory = 256ll * 1024 * 1024;
constexpr int kPollMs = 100;           // how soon a stop or a deadline is noticed
constexpr qint64 kStopBudgetMs = 1500; // for the requests in progress to finish, within the two seconds

} // namespace orvela::server
