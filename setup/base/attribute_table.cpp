// The 32 rows of the attribute table, in the order in which they are loaded, written
// and put into connection strings.
#include "hyvsetup/setup_info.h"

#include "base/setting_rules.h"

// The IpAddress default names the local machine by its loopback host name.
const SetupInfo setupInfoTable[] = {
    {"Description", 402, ctlEdit, "", "", 80, "DESC", 0, 1},
    {"ServerName", 303, ctlEdit, "", "", 64, "SRVR", 0, 0},
    {"Location", 310, ctlEdit, "", "", 16, "LOC", 0, 0},
    {"Protocol", 304, ctlComboList, "TCP/IP,APPC", "TCP/IP", 0, "PROT", 0, 0},
    {"LogonID", 301, ctlEdit, "", "", 8, "UID", 1, 1},
    {"QueryBlockSize", 311, ctlEdit, "", "8", 2, "QBS", 0, 0},
    {"CharSubTypeType", 341, ctlComboList, "SYSTEM_DEFAULT,SBCS,MBCS,DBCS", "SYSTEM_DEFAULT", 0,
     "CharSubTypeType", 0, 0},
    {"ConversationType", 340, ctlComboList, "SINGLE_BYTE,MULTI_BYTE", "SINGLE_BYTE", 0, "CT", 0, 0},
    {"CloseConversation", 313, ctlComboList, "DEALLOC,AT_COMMIT", "DEALLOC", 0, "CC", 0, 0},
    {"UserBufferSize", 314, ctlEdit, "32", "32", 2, "UBS", 0, 0},
    {"MaximumClients", 315, ctlEdit, "10", "10", 2, "MC", 0, 0},
    {"Trace", 348, ctlCheck, "0", "0", 0, "TR", 0, 0},
    {"GrantExecute", 316, ctlCheck, "1", "1", 0, "GE", 0, 1},
    {"GrantAuthid", 350, ctlEdit, "PUBLIC", "PUBLIC", 64, "GA", 0, 0},
    {"IpAddress", 326, ctlEdit, "", "localhost", 64, "IP", 0, 0},
    {"TcpPort", 327, ctlEdit, "", "5179", 64, "PORT", 0, 0},
    {"PartnerLUAlias", 328, ctlEdit, "", "", 64, "PLU", 0, 0},
    {"LocalLUAlias", 329, ctlEdit, "", "", 64, "LLU", 0, 0},
    {"ModeName", 330, ctlEdit, "", "IBMRDB", 64, "MN", 0, 0},
    {"Package", 309, ctlEdit, "DEF00", "DEF00", 7, "PCK", 0, 0},
    {"Collection", 308, ctlEdit, "VELDRAMONT00", "VELDRAMONT00", 128, "COL", 0, 0},
    {"DecimalDelimiter", 322, ctlComboList, "COMMA,PERIOD", "PERIOD", 0, "DD", 0, 0},
    {"DecimalPrecision", 324, ctlComboList, "15,31", "15", 0, "DP", 0, 0},
    {"StringDelimiter", 325, ctlComboList, "SINGLE_QUOTE,DOUBLE_QUOTE", "SINGLE_QUOTE", 0, "SD", 0, 0},
    {"IsolationLevel", 317, ctlComboList, "CURSOR_STABILITY,REPEATABLE_READ,CHANGE,ALL,NO_COMMIT",
     "CURSOR_STABILITY", 0, "IL", 0, 0},
    {"ResourceRelease", 318, ctlComboList, "COMMIT,DEALLOCATION", "DEALLOCATION", 0, "RR", 0, 0},
    {"PackageOwner", 320, ctlEdit, "", "", 8, "PO", 0, 1},
    {"DynamicSections", 321, ctlEdit, "32", "32", 3, "DS", 0, 0},
    {"WithHold", 352, ctlCheck, "0", "0", 3, "WH", 0, 0},
    {"AddStringToCreateTable", 353, ctlEdit, "", "", 64, "ASCT", 0, 0},
    {"Database", 355, ctlEdit, "", "", 128, "DB", 0, 0},
    {"Action", 342, ctlComboList, "REPLACE,ADD", "REPLACE", 0, "ACT", 0, 0},
};

const uint16_t setupInfoCount = sizeof(setupInfoTable) / sizeof(setupInfoTable[0]);
static_assert(sizeof(setupInfoTable) / sizeof(setupInfoTable[0]) == 32);

// What each row accepts beyond its choices, and its page. The ranges fit the rows'
// edit limits: a query block and the user buffer of 1 to 64 (kilobytes), 1 to 99
// clients, a TCP port of 1 to 65535, 1 to 999 dynamic sections. The decimal precision
// is a list row: its choices 15 and 31 are those of the table.
const SettingRule settingRules[] = {
    {"Description", pageGeneral, 0, 0},
    {"ServerName", pageGeneral, 0, 0},
    {"Location", pageGeneral, 0, 0},
    {"Protocol", pageGeneral, 0, 0},
    {"LogonID", pageAdvanced, 0, 0},
    {"QueryBlockSize", pageAdvanced, 1, 64},
    {"CharSubTypeType", pageAdvanced, 0, 0},
    {"ConversationType", pageAdvanced, 0, 0},
    {"CloseConversation", pageAdvanced, 0, 0},
    {"UserBufferSize", pageAdvanced, 1, 64},
    {"MaximumClients", pageAdvanced, 1, 99},
    {"Trace", pageAdvanced, 0, 0},
    {"GrantExecute", pageBind, 0, 0},
    {"GrantAuthid", pageBind, 0, 0},
    {"IpAddress", pageGeneral, 0, 0},
    {"TcpPort", pageGeneral, 1, 65535},
    {"PartnerLUAlias", pageGeneral, 0, 0},
    {"LocalLUAlias", pageGeneral, 0, 0},
    {"ModeName", pageGeneral, 0, 0},
    {"Package", pageBind, 0, 0},
    {"Collection", pageGeneral, 0, 0},
    {"DecimalDelimiter", pageAdvanced, 0, 0},
    {"DecimalPrecision", pageAdvanced, 0, 0},
    {"StringDelimiter", pageAdvanced, 0, 0},
    {"IsolationLevel", pageAdvanced, 0, 0},
    {"ResourceRelease", pageBind, 0, 0},
    {"PackageOwner", pageBind, 0, 0},
    {"DynamicSections", pageBind, 1, 999},
    {"WithHold", pageBind, 0, 0},
    {"AddStringToCreateTable", pageAdvanced, 0, 0},
    {"Database", pageGeneral, 0, 0},
    {"Action", pageBind, 0, 0},
};
static_assert(sizeof(settingRules) / sizeof(settingRules[0]) ==
              sizeof(setupInfoTable) / sizeof(setupInfoTable[0]));
