// Field-by-field check of the logon request.
#include "logon_request_check.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "standins/standin_results.h"

namespace {

// Checks the logon block for its fixed values, zero padding and text fields before anything in it
// is used. checkLogonRequest goes through the fields and stops at the first bad one, so a refusal
// describes a single problem. The helpers fill the Refusal and return false, which callers pass
// straight on. Addresses are compared with 0 but not followed, and the user id and password are
// checked for form, not against the users file.
constexpr char kRequest[] = "27";

// Always returns false, so that a check can refuse and return in one statement. The offset is
// written in decimal, counted from the start of the block.
bool refuseField(Refusal& refusal, size_t offset, const char* what) {
  char offsetText[24];
  std::snprintf(offsetText, sizeof offsetText, "%zu", offset);
  refuse(refusal, hyvResRequestField, kRequest, offsetText, what);
  return false;
}

// The offset of the first non-zero byte of a reserved range, or -1.
long firstNonZero(const uint8_t* bytes, size_t length, size_t baseOffset) {
  // The result is an offset in the whole block: in a range that starts at 16, a non-zero third
  // byte gives 18.
  for (size_t i = 0; i < length; ++i)
    if (bytes[i] != 0) return static_cast<long>(baseOffset + i);
  // Offset 0 is a valid position, so "none" has to be negative.
  return -1;
}

// Compares ranges instead of calling isalnum, so the locale has no influence. Bytes from 0x80 up
// pass whatever the code set; the parameter is unsigned so that they compare as large values.
bool isWorkstationByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '@' ||
         c == '#' || c == '$' || c >= 0x80;
}

// A text field that must be terminated within its width (terminated) or may fill it.
bool checkTextField(const char* field, size_t width, size_t offset, bool mustBeTerminated,
                    const char* name, Refusal& refusal, size_t& length) {
  bool zeroAfter = false;
  length = fieldTextLength(field, width, zeroAfter);
  char what[96];
  // A length equal to the width means that no zero byte was found. Fields that may be full skip
  // this test, and zeroAfter is then true as nothing follows the text.
  if (mustBeTerminated && length == width) {
    std::snprintf(what, sizeof what, "the %s has no terminator", name);
    return refuseField(refusal, offset, what);
  }
  if (!zeroAfter) {
    std::snprintf(what, sizeof what, "bytes after the %s are not 0", name);
    // Points at the first byte after the text, not at the stray byte: for "AB", 0, "X" at offset
    // 100 it reports 102.
    return refuseField(refusal, offset + length, what);
  }
  return true;
}

}  // namespace

// Example: "AB", 0, 0, "C" in a width of 5 gives length 2 and zeroAfter false. A field without a
// zero byte gives its width and true.
size_t fieldTextLength(const char* field, size_t width, bool& zeroAfter) {
  size_t length = strnlen(field, width);
  zeroAfter = true;
  for (size_t i = length; i < width; ++i)
    if (field[i] != '\0') zeroAfter = false;
  return length;
}

bool checkLogonRequest(const HyvLogonRequest& request, Refusal& refusal) {
  if (request.requestVersion != 2) return refuseField(refusal, 0, "2 expected");
  if (request.requestFlags != 0) return refuseField(refusal, 4, "0 expected");
  if (request.logonMode != 1) return refuseField(refusal, 8, "1 expected");
  // An unsupported protocol has a result code of its own, with the code as token instead of a
  // field offset.
  if (request.protocolCode != hyvProtocolTcpIp) {
    char code[16];
    std::snprintf(code, sizeof code, "%u", request.protocolCode);
    refuse(refusal, hyvNetProtocolUnsupported, code);
    return false;
  }
  if (request.requestOptions != 0) return refuseField(refusal, 24, "0 expected");

  struct ReservedRange {
    const uint8_t* bytes;
    size_t length;
    size_t offset;
  };
  const ReservedRange reserved[] = {
      {request.reserved16, sizeof request.reserved16, offsetof(HyvLogonRequest, reserved16)},
      {request.reserved156, sizeof request.reserved156, offsetof(HyvLogonRequest, reserved156)},
      {request.reserved224, sizeof request.reserved224, offsetof(HyvLogonRequest, reserved224)},
      {request.reserved244, sizeof request.reserved244, offsetof(HyvLogonRequest, reserved244)},
      {request.reserved444, sizeof request.reserved444, offsetof(HyvLogonRequest, reserved444)},
  };
  for (const ReservedRange& range : reserved) {
    long at = firstNonZero(range.bytes, range.length, range.offset);
    if (at >= 0) return refuseField(refusal, static_cast<size_t>(at), "reserved byte is not 0");
  }

  size_t length = 0;
  // May fill its field without a terminator, so users of the block must copy it into a larger
  // buffer first, as logOn does. An empty id passes here and is refused there.
  if (!checkTextField(request.userId, sizeof request.userId, offsetof(HyvLogonRequest, userId),
                      false, "user id", refusal, length))
    return false;
  size_t passwordLength = 0;
  if (!checkTextField(request.password, sizeof request.password,
                      offsetof(HyvLogonRequest, password), false, "password", refusal,
                      passwordLength))
    return false;
  // logOn hands passwordLength on as the number of bytes to read. Matching it with the counted
  // length keeps that read inside the field. Length 0 with an empty password passes.
  if (request.passwordLength != passwordLength)
    return refuseField(refusal, offsetof(HyvLogonRequest, passwordLength),
                       "not the length of the password");

  size_t workstationLength = 0;
  if (!checkTextField(request.workstationName, sizeof request.workstationName,
                      offsetof(HyvLogonRequest, workstationName), true, "workstation name",
                      refusal, workstationLength))
    return false;
  if (workstationLength == 0)
    return refuseField(refusal, offsetof(HyvLogonRequest, workstationName),
                       "the workstation name is empty");
  // The refusal names the exact byte: for "A B" it is the field's offset plus 1.
  for (size_t i = 0; i < workstationLength; ++i) {
    if (!isWorkstationByte(static_cast<unsigned char>(request.workstationName[i])))
      return refuseField(refusal, offsetof(HyvLogonRequest, workstationName) + i,
                         "not a letter, digit, @, # or $");
  }

  if (!checkTextField(request.location, sizeof request.location,
                      offsetof(HyvLogonRequest, location), true, "location", refusal, length))
    return false;

  if (request.profileCallback == 0)
    return refuseField(refusal, offsetof(HyvLogonRequest, profileCallback),
                       "no profile callback");
  if (request.profileContext != 0)
    return refuseField(refusal, offsetof(HyvLogonRequest, profileContext), "0 expected");
  // Tests just the address; logOn later compares the text with the homepath setting.
  if (request.homePathUcs2 == 0)
    return refuseField(refusal, offsetof(HyvLogonRequest, homePathUcs2), "no home path");
  return true;
}
