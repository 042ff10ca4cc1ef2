// The one-record XML documents that the reading operations return.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace orvela::server {

using ReplyFields = QList<QPair<QString, QString>>;

// Built with an XML writer, so values holding markup come back as they were sent. Characters
// that XML 1.0 cannot carry at all are dropped.
QString replyDocument(const ReplyFields &fields);

} // namespace orvela::server
