#include "setting_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ArgumentsCase {
  std::vector<const char*> pairs;
  std::vector<std::string> handedOn;  // when accepted
  const char* problem;                // when refused
};

TEST(ToolSettingArguments, ChecksKeywordsAndValuesAgainstTheTable) {
  const ArgumentsCase cases[] = {
      {{}, {}, nullptr},
      // Long and short keywords in any case; keys are handed on as typed, list values in
      // the table's spelling.
      {{"srvr=db1", "Protocol=tcp/ip", "qbs=16", "DESC="}, {"srvr=db1", "Protocol=TCP/IP", "qbs=16", "DESC="}, nullptr},
      {{"CharSubTypeType=mbcs"}, {"CharSubTypeType=MBCS"}, nullptr},
      // Each value is handed on as it reads back: numbers without leading zeros.
      {{"PORT=0080", "QBS=08", "DS=100"}, {"PORT=80", "QBS=8", "DS=100"}, nullptr},
      {{"PORT=+80"}, {}, "TcpPort: '+80' is not a number from 1 to 65535"},
      {{"PORT=000"}, {}, "TcpPort: '000' is not a number from 1 to 65535"},
      // Blanks at either end would be read back trimmed: refused; a quoted value is text.
      {{"DESC= sales"}, {}, "Description: ' sales' begins or ends with a blank, which the installer drops when it "
                             "reads the value back; give it without"},
      {{"SRVR=db1\t"}, {}, "ServerName: 'db1?' begins or ends with a blank, which the installer drops when it "
                             "reads the value back; give it without"},
      {{"DESC=\" sales \""}, {"DESC=\" sales \""}, nullptr},
      // Unknown keywords: the nearest known one when it is near enough.
      {{"SRVER=db1"}, {}, "SRVER: unknown setting; did you mean SRVR (ServerName)?"},
      {{"Databse=/x"}, {}, "Databse: unknown setting; did you mean Database (DB)?"},
      {{"CharSubTypType=x"}, {}, "CharSubTypType: unknown setting; did you mean CharSubTypeType?"},
      {{"Colour=blue"}, {}, "Colour: unknown setting ('hyvsetup keywords' lists them)"},
      {{"DESC =x"}, {}, "DESC : unknown setting; did you mean DESC (Description)?"},
      // Values outside a list or a range.
      {{"PROT=IPX"}, {}, "Protocol: 'IPX' is not one of TCP/IP, APPC"},
      {{"TcpPort=-1"}, {}, "TcpPort: '-1' is not a number from 1 to 65535"},
      {{"DecimalPrecision=99"}, {}, "DecimalPrecision: '99' is not one of 15, 31"},
      {{"Trace=7"}, {}, "Trace: '7' is neither 0 nor 1"},
      {{"DESC=ok", "QueryBlockSize=abc"}, {}, "QueryBlockSize: 'abc' is not a number from 1 to 64"},
      // One row given twice, under either keyword.
      {{"SRVR=a", "ServerName=b"}, {}, "ServerName: given twice (as SRVR and as ServerName)"},
      {{"desc=a", "DESC=b"}, {}, "Description: given twice (as desc and as DESC)"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> handedOn{"stale"};
    std::string problem;
    const bool accepted = checkSettingArguments(c.pairs, &handedOn, &problem);
    EXPECT_EQ(accepted, c.problem == nullptr) << problem;
    if (c.problem) {
      EXPECT_EQ(problem, c.problem);
    } else {
      EXPECT_EQ(handedOn, c.handedOn);
    }
  }
}

TEST(ToolSettingArguments, AttributeListOfMoreThan2048BytesIsRefusedWithItsSize) {
  std::string problem;
  EXPECT_TRUE(attributeListFits(2049, &problem));  // 2048 bytes of elements and the closing NUL
  EXPECT_FALSE(attributeListFits(2050, &problem));
  EXPECT_EQ(problem,
            "the settings make an attribute list of 2049 bytes; the setup library reads at most 2048, so nothing "
            "was written");
}

}  // namespace
