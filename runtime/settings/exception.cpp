/*
 * Keeps each exception's message both as a QString and as UTF-8 bytes for what(), and reads a
 * message back out of any captured exception.
 */
#include "runtime/settings/exception.h"

#include "runtime/settings/detached.h"

Exception::Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}

Exception::~Exception() = default;

QString ExceptionMessage(const std::exception_ptr& e) {
  // No captured exception gives an empty string.
  if (!e) return {};
  try {
    std::rethrow_exception(e);
  } catch (const Exception& ex) {
    return DetachedString(ex.Message());
  } catch (const std::exception& ex) {
    return QString::fromUtf8(ex.what());
  } catch (...) {
    return QStringLiteral("Unknown exception");
  }
}
