/*
 * Keeps the message twice: converted for std::runtime_error and unchanged as a QString.
 */
#include "errors.h"

namespace store {

StoreError::StoreError(const QString& message, bool asItStands)
    : std::runtime_error(message.toStdString()), message_(message), asItStands_(asItStands)
{
}

} // namespace store
