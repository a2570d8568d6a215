// server_client.h: the interface between the setup library and the server's client
// software, the server client library memr16xo (logon, logoff, requests) and the bind
// library bind16xo (one entry point). Both sides include this header so that they agree
// byte for byte on the records that cross it.
//
// The records are plain structures with fixed-width fields at fixed byte offsets,
// little-endian, without alignment padding (each is packed and its offsets are checked
// below). The layout is the 64-bit one: every field that holds an address is 8 bytes
// wide. Where a 32-bit client would keep 4-byte addresses one after another (the three
// address fields of the logon request at 420, 424 and 428), the 64-bit fields follow
// each other from the same first offset, 420, in the same order: 420, 428 and 436. No
// other field moves, and the block keeps its length of 496 bytes.
//
// Ownership: the caller owns every record and buffer it passes. The server client
// library keeps its state for the logged-on user in the session block and writes the
// message tokens of a refused call into it; the caller reads only the token field.
// The bind library reads the session block and the connection parameters, writes the
// token field and at most 256 bytes (255 and a NUL) into the output text buffer.
//
// Threads: one call at a time per session block. The stand-in libraries serialise
// their own file updates, but the caller must not use one session block from two
// threads at once.
//
// The libraries in this tree that implement the interface are stand-ins for testing
// and demonstration, not the server's client software; what they check and what they
// choose where the interface leaves something open is stated beside each item.
#pragma once
#include <cstddef>
#include <cstdint>

static_assert(sizeof(void*) == 8, "the records below describe the 64-bit layout");

// Library names as the loader is given them (without prefix and extension).
#define HYV_SERVER_CLIENT_LIBRARY "memr16xo"
#define HYV_BIND_LIBRARY "bind16xo"

enum : int32_t {
  hyvRequestLogon = 27,        // HyvSqlApiCall request code of the logon
  hyvLogonWaitMs = 10000,      // the wait the logon is called with, in milliseconds
};

enum : uint32_t {
  hyvLogonRequestLength = 496,      // length of HyvLogonRequest
  hyvSessionBlockLength = 216,      // length of HyvSessionBlock
  hyvConnectionParamsLength = 1148, // length of HyvConnectionParams
  hyvProtocolTcpIp = 16,            // protocol code of TCP/IP
  hyvMessageTokenOffset = 60,       // offset of the token field in the session block
  hyvMessageTokenWidth = 70,        // width of the token field
  hyvMessageTokenSeparator = 0xFF,  // byte between two tokens
  hyvMaxMessageTokens = 5,
  hyvBindOutputSize = 256,          // output text of CallInterface: 255 bytes and a NUL
  hyvBindCommandSize = 1024,        // a bind command line and its NUL fit in 1024 bytes
  hyvHomePathUnits = 260,           // UCS-2 home path buffer, in 16-bit units
};

// The profile callback the caller hands over in the logon request. The server client
// library calls it during the logon to read settings of the data source: key and
// defaultValue are texts; out receives the value, NUL-terminated within *size bytes;
// the result is the length of the value. The key "homepath" (any case) is answered
// with the caller's home directory and the result 0. context is the logon request's
// profileContext (0).
typedef int32_t (*HyvProfileCallback)(void* context, const char* key, char* out, int32_t* size,
                                      const char* defaultValue);

#pragma pack(push, 1)

// The logon request: the block given to HyvSqlApiCall with request code 27 and length
// 496. Cleared to zero, then filled. Text fields hold single-byte text; a text that
// fills its field has no terminator; every byte after a text's terminator is 0.
struct HyvLogonRequest {
  uint32_t requestVersion;       //   0: 2
  uint32_t requestFlags;         //   4: 0
  uint32_t logonMode;            //   8: 1 (user id and password)
  uint32_t protocolCode;         //  12: protocol code of the connection parameters (16)
  uint8_t reserved16[8];         //  16: 0
  uint32_t requestOptions;       //  24: 0
  char userId[64];               //  28: user id, at most 64 bytes
  char password[64];             //  92: password, at most 64 bytes
  uint8_t reserved156[64];       // 156: 0
  uint32_t passwordLength;       // 220: length of the text in password (0 to 64)
  uint8_t reserved224[4];        // 224: 0
  char workstationName[16];      // 228: workstation name with its terminator
  uint8_t reserved244[112];      // 244: 0
  char location[64];             // 356: the data source's Location, at most 63 bytes
  uint64_t profileCallback;      // 420: address of the HyvProfileCallback (32-bit: 420)
  uint64_t profileContext;       // 428: 0, handed to the callback as context (32-bit: 424)
  uint64_t homePathUcs2;         // 436: address of the home path as NUL-terminated UCS-2
                                 //      text in a buffer of 260 units (32-bit: 428)
  uint8_t reserved444[52];       // 444: 0
};

// The session block: 216 bytes whose address goes to every call of either library. The
// caller zeroes it once and then reads only messageTokens. Layout beyond the token
// field is the stand-ins' own.
struct HyvSessionBlock {
  uint32_t state;                // 0: hyvSessionClosed or hyvSessionOpen
  uint32_t sessionNumber;        // 4: non-zero while open, new for every logon
  int32_t lastResult;            // 8: result of the last call that had this block
  uint32_t reserved12;           // 12
  char workstationName[16];      // 16: workstation name of the logon
  uint8_t reserved32[28];        // 32
  char messageTokens[70];        // 60: tokens of the last refusal, 0xFF between them,
                                 //     zero-filled; no terminator when full
  char userId[65];               // 130: user id of the open session, NUL-terminated
  uint8_t reserved195[21];       // 195
};

// The caller's process-wide session record: the block and the value handed to the
// logoff. The libraries never write logoffValue.
struct HyvServerSession {
  HyvSessionBlock block;
  int32_t logoffValue;
};

// The connection parameters: 1148 bytes, built by the caller before every logon and
// handed to every bind request. Every byte not named here is 0.
struct HyvConnectionParams {
  uint8_t reserved0[78];
  char locationName[52];         //   78: "SYSTEM"
  uint8_t reserved130[156];
  char homePath[260];            //  286: directory of the caller's library file
  uint8_t reserved546[176];
  uint16_t settings722[2];       //  722: 3, 1
  uint8_t reserved726[2];
  uint16_t setting728;           //  728: 0
  char serverName[65];           //  730: the data source's ServerName, at most 64 bytes
  uint8_t reserved795[1];
  uint16_t setting796;           //  796: 0
  uint8_t reserved798[16];
  uint16_t settings814[10];      //  814: 15, 15, 4, 11602, 562, 11540, 1024, 0, 0, 0
  uint8_t reserved834[64];
  uint16_t settings898[8];       //  898: 7, 14882, 14929, 32, 560, 1024, 0, 0
  uint8_t reserved914[144];
  char workstationName[16];      // 1058: workstation name, NUL-terminated
  uint8_t reserved1074[18];
  uint16_t settings1092[3];      // 1092: 1, 2, 3
  uint32_t protocolCode;         // 1098: 16 (TCP/IP)
  uint8_t reserved1102[46];
};

#pragma pack(pop)

enum : uint32_t {
  hyvSessionClosed = 0,
  hyvSessionOpen = 0x53565948u,  // "HYVS"
};

static_assert(sizeof(HyvLogonRequest) == hyvLogonRequestLength);
static_assert(offsetof(HyvLogonRequest, requestVersion) == 0);
static_assert(offsetof(HyvLogonRequest, requestFlags) == 4);
static_assert(offsetof(HyvLogonRequest, logonMode) == 8);
static_assert(offsetof(HyvLogonRequest, protocolCode) == 12);
static_assert(offsetof(HyvLogonRequest, requestOptions) == 24);
static_assert(offsetof(HyvLogonRequest, userId) == 28);
static_assert(offsetof(HyvLogonRequest, password) == 92);
static_assert(offsetof(HyvLogonRequest, passwordLength) == 220);
static_assert(offsetof(HyvLogonRequest, workstationName) == 228);
static_assert(offsetof(HyvLogonRequest, location) == 356);
static_assert(offsetof(HyvLogonRequest, profileCallback) == 420);
static_assert(offsetof(HyvLogonRequest, profileContext) == 428);
static_assert(offsetof(HyvLogonRequest, homePathUcs2) == 436);
static_assert(offsetof(HyvLogonRequest, reserved444) == 444);

static_assert(sizeof(HyvSessionBlock) == hyvSessionBlockLength);
static_assert(offsetof(HyvSessionBlock, messageTokens) == hyvMessageTokenOffset);
static_assert(sizeof(HyvSessionBlock::messageTokens) == hyvMessageTokenWidth);
static_assert(offsetof(HyvSessionBlock, userId) == 130);
static_assert(offsetof(HyvServerSession, logoffValue) == hyvSessionBlockLength);

static_assert(sizeof(HyvConnectionParams) == hyvConnectionParamsLength);
static_assert(offsetof(HyvConnectionParams, locationName) == 78);
static_assert(offsetof(HyvConnectionParams, homePath) == 286);
static_assert(offsetof(HyvConnectionParams, settings722) == 722);
static_assert(offsetof(HyvConnectionParams, setting728) == 728);
static_assert(offsetof(HyvConnectionParams, serverName) == 730);
static_assert(offsetof(HyvConnectionParams, setting796) == 796);
static_assert(offsetof(HyvConnectionParams, settings814) == 814);
static_assert(offsetof(HyvConnectionParams, settings898) == 898);
static_assert(offsetof(HyvConnectionParams, workstationName) == 1058);
static_assert(offsetof(HyvConnectionParams, settings1092) == 1092);
static_assert(offsetof(HyvConnectionParams, protocolCode) == 1098);

// Entry points. All results are signed 32-bit: negative for a refusal (the code picks
// the message record in the server's error message files; the tokens are in the
// session block), zero or positive for success. The function-pointer types are what
// the caller casts the resolved symbols to.
extern "C" {

// memr16xo. The logon: HyvSqlApiCall(27, &request, 496, 0, 0, 0, 0, &session.block,
// 10000). The four reserved arguments must be null. Any other request code is refused.
typedef int32_t (*HyvSqlApiCallFn)(int32_t requestCode, void* request, uint32_t requestLength,
                                   void* reserved1, void* reserved2, void* reserved3,
                                   void* reserved4, HyvSessionBlock* session,
                                   int32_t waitMilliseconds);
// The logoff: ends the open session (result 0) or reports that none was open. It never
// changes the token field, so the tokens of a refused logon survive the logoff that
// follows it. logoffValue must be 0.
typedef int32_t (*HyvxqutrcptFn)(HyvSessionBlock* session, int32_t logoffValue);
// Present for the loader; the caller never calls them, and the stand-in refuses them.
typedef int32_t (*HyvxopenFn)(HyvSessionBlock* session);
typedef int32_t (*HyvxgetrcptFn)(HyvSessionBlock* session);
typedef int32_t (*HyvxinitnetFn)(HyvSessionBlock* session);

// bind16xo. One bind command line (DEFAULT, BIND or CLEAN) in the open session; the
// output text (at most 255 bytes and a NUL) says what happened, and on a refusal it is
// the text to show.
typedef int32_t (*CallInterfaceFn)(HyvSessionBlock* session, const char* command, char* output,
                                   HyvConnectionParams* params);

// Declarations for programs that link a library of this interface directly (its tests);
// the setup library resolves the symbols at run time instead.
int32_t HyvSqlApiCall(int32_t requestCode, void* request, uint32_t requestLength,
                      void* reserved1, void* reserved2, void* reserved3, void* reserved4,
                      HyvSessionBlock* session, int32_t waitMilliseconds);
int32_t Hyvxqutrcpt(HyvSessionBlock* session, int32_t logoffValue);
int32_t Hyvxopen(HyvSessionBlock* session);
int32_t Hyvxgetrcpt(HyvSessionBlock* session);
int32_t Hyvxinitnet(HyvSessionBlock* session);
int32_t CallInterface(HyvSessionBlock* session, const char* command, char* output,
                      HyvConnectionParams* params);

}  // extern "C"
