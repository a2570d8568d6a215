// The ids of the controls that the sheet's pages, the logon dialog and the code that
// fills them address by name, one constant per control, grouped by the dialog template
// of the resource file that holds it (2 General, 3 Advanced, 4 Bind, 5 About, 6 Logon).
// The rows of the attribute table carry their own controls' ids beside their keywords.
// control_ids_test.cpp checks every constant against the shipped resource file.
//
// Constants only; any thread.
#pragma once

// On the sheet's frame, not on a page: its command reaches the active page.
inline constexpr int kTestConnectButton = 351;
// The pages' own help command (OK is 1 and Cancel 2).
inline constexpr int kPageHelpCommand = 9;

// General page (template 2).
inline constexpr int kDataSourceNameBox = 401;
inline constexpr int kDescriptionBox = 402;
inline constexpr int kDataSourceNameLabel = 403;
inline constexpr int kProtocolBox = 304;
inline constexpr int kServerNameBox = 303;
inline constexpr int kServerNameLabel = 343;
inline constexpr int kLocationLabel = 356;
inline constexpr int kLocationBox = 310;
inline constexpr int kCollectionLabel = 357;
inline constexpr int collectionBox = 308;  // on the Bind page as well
inline constexpr int kDatabaseLabel = 358;
inline constexpr int kDatabaseBox = 355;
inline constexpr int kTcpIpFrame = 332;
inline constexpr int kIpAddressLabel = 333;
inline constexpr int kIpAddressBox = 326;
inline constexpr int kPortLabel = 339;
inline constexpr int kPortBox = 327;
inline constexpr int kAppcFrame = 334;
inline constexpr int kPartnerLuLabel = 335;
inline constexpr int kPartnerLuBox = 328;
inline constexpr int kLocalLuLabel = 336;
inline constexpr int kLocalLuBox = 329;
inline constexpr int kModeNameLabel = 338;
inline constexpr int kModeNameBox = 330;
// Commands of the General page that open another page as a dialog of its own; no
// control carries them.
inline constexpr int kShowAdvancedCommand = 306;
inline constexpr int kShowBindCommand = 307;
inline constexpr int kShowAboutCommand = 600;

// Advanced page (template 3).
inline constexpr int kLogonId = 301;
inline constexpr int kTranslatorButton = 305;
inline constexpr int kTranslatorName = 359;

// Bind page (template 4).
inline constexpr int kGrantExecuteBox = 316;
inline constexpr int kGranteeLabel = 349;
inline constexpr int kGranteeBox = 350;
inline constexpr int kBindButton = 323;

// About page (template 5).
inline constexpr int kAnimationLines[] = {601, 602, 603, 604};
inline constexpr int kDriverFileText = 605;
inline constexpr int kAboutDescription = 606;
inline constexpr int kDriverDateText = 607;
inline constexpr int kDriverSizeText = 608;
inline constexpr int kVendorLineTexts[] = {609, 610, 611};  // notice, street, city
inline constexpr int kVendorOnlyLabels[] = {612, 613, 614, 615};

// Logon dialog (template 6).
enum : int {
  logonButton = 344,
  logonUserIdBox = 345,
  logonCancelButton = 346,
  logonPasswordBox = 347,
  logonPrompt = 354,  // names the server the logon goes to
};
