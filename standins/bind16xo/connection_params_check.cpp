// Field-by-field check of the connection parameters.
#include "connection_params_check.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "standin_files.h"
#include "standins/standin_results.h"

namespace {

// Returns false so that a check can refuse and leave in one statement. The offset goes into the
// tokens as decimal text, counted in bytes from the start of the parameters.
bool refuseAt(Refusal& refusal, size_t offset, const char* what) {
  char offsetText[24];
  std::snprintf(offsetText, sizeof offsetText, "%zu", offset);
  refuse(refusal, hyvMfParamsInvalid, offsetText, what);
  return false;
}

// A stretch of bytes in the parameters, as a byte offset and a length.
struct Range {
  size_t offset;
  size_t length;
};

// The byte ranges of the named fields; everything between them must be 0.
constexpr Range kNamedFields[] = {
    {offsetof(HyvConnectionParams, locationName), 52},
    {offsetof(HyvConnectionParams, homePath), 260},
    {offsetof(HyvConnectionParams, settings722), 4},
    {offsetof(HyvConnectionParams, setting728), 2},
    {offsetof(HyvConnectionParams, serverName), 65},
    {offsetof(HyvConnectionParams, setting796), 2},
    {offsetof(HyvConnectionParams, settings814), 20},
    {offsetof(HyvConnectionParams, settings898), 16},
    {offsetof(HyvConnectionParams, workstationName), 16},
    {offsetof(HyvConnectionParams, settings1092), 6},
    {offsetof(HyvConnectionParams, protocolCode), 4},
};

// A 16-bit word that must have exactly this value; the offset is in bytes.
struct Word {
  size_t offset;
  uint16_t value;
};

// Each offset lies inside one of kNamedFields. A non-zero word outside them could not be accepted,
// because the scan for reserved bytes runs first and would refuse it.
constexpr Word kWords[] = {
    {722, 3},   {724, 1},     {728, 0},     {796, 0},     {814, 15},  {816, 15},
    {818, 4},   {820, 11602}, {822, 562},   {824, 11540}, {826, 1024}, {828, 0},
    {830, 0},   {832, 0},     {898, 7},     {900, 14882}, {902, 14929}, {904, 32},
    {906, 560}, {908, 1024},  {910, 0},     {912, 0},     {1092, 1},  {1094, 2},
    {1096, 3},
};

// Puts the word together low byte first, so neither alignment nor the machine's byte order
// matters: the bytes 0x52 0x2D give 0x2D52, which is 11602.
uint16_t wordAt(const uint8_t* bytes, size_t offset) {
  return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

}  // namespace

// Looks for the NUL within the field's own size. CallInterface uses this before the full check, to
// find the log, so it must not assume that the parameters are valid.
const char* connectionHomePath(const HyvConnectionParams& params) {
  return strnlen(params.homePath, sizeof params.homePath) < sizeof params.homePath ? params.homePath
                                                                                 : nullptr;
}

bool checkConnectionParams(const HyvConnectionParams& params, const HyvSessionBlock& session,
                           Refusal& refusal) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&params);
  size_t offset = 0;
  // Walks the gaps between the fields with one running offset, so kNamedFields must be in
  // ascending order without overlaps. The location name, for instance, starts at 78 and takes 52
  // bytes; the scan stops before 78 and goes on at 130.
  for (const Range& field : kNamedFields) {
    for (; offset < field.offset; ++offset)
      if (bytes[offset] != 0) return refuseAt(refusal, offset, "reserved byte is not 0");
    offset = field.offset + field.length;
  }
  // The remaining bytes, from the end of the last named field to the end of the structure.
  for (; offset < sizeof params; ++offset)
    if (bytes[offset] != 0) return refuseAt(refusal, offset, "reserved byte is not 0");

  for (const Word& word : kWords) {
    if (wordAt(bytes, word.offset) != word.value) {
      char what[32];
      std::snprintf(what, sizeof what, "%u expected", word.value);
      return refuseAt(refusal, word.offset, what);
    }
  }
  uint32_t protocol = 0;
  std::memcpy(&protocol, bytes + offsetof(HyvConnectionParams, protocolCode), sizeof protocol);
  if (protocol != hyvProtocolTcpIp) {
    char code[16];
    std::snprintf(code, sizeof code, "%u", protocol);
    refuse(refusal, hyvNetProtocolUnsupported, code);
    return false;
  }
  // The terminator is looked for first, so that strcmp cannot run past the end of the field.
  if (strnlen(params.locationName, sizeof params.locationName) == sizeof params.locationName ||
      std::strcmp(params.locationName, "SYSTEM") != 0)
    return refuseAt(refusal, offsetof(HyvConnectionParams, locationName), "\"SYSTEM\" expected");

  if (strnlen(params.serverName, sizeof params.serverName) == sizeof params.serverName)
    return refuseAt(refusal, offsetof(HyvConnectionParams, serverName),
                    "the server name has no terminator");
  // An empty name has its own code, apart from a name without a terminator, and carries no offset.
  if (params.serverName[0] == '\0') {
    refuse(refusal, hyvNetServerNameMissing);
    return false;
  }

  const char* home = connectionHomePath(params);
  if (home == nullptr)
    return refuseAt(refusal, offsetof(HyvConnectionParams, homePath), "the home path has no terminator");
  // homeProblem returns the reason as text, or null when the directory can be used.
  if (const char* problem = homeProblem(home)) {
    refuse(refusal, hyvMfHomeUnusable, problem);
    return false;
  }

  // The name must end within its field and equal the one in the session block. The bounded
  // comparison stops at the NUL at the latest, so bytes behind it do not count.
  if (strnlen(params.workstationName, sizeof params.workstationName) ==
          sizeof params.workstationName ||
      strncmp(params.workstationName, session.workstationName, sizeof params.workstationName) != 0)
    return refuseAt(refusal, offsetof(HyvConnectionParams, workstationName),
                    "not the workstation name of the logon");
  return true;
}
