# Resource file of the HYV setup library: its string table and, later, its dialog
# templates. The format is described in FORMAT.md beside this file.
# Page titles hold at most 15 characters, the sheet caption at most 31.

# Property-sheet page titles and the sheet caption.
STRING 20161 "General"
STRING 20160 "Advanced"
STRING 20162 "Bind"
STRING 20159 "About"
STRING 20169 "HYV Data Source Setup"

# Message boxes of the Bind page and the logon.
STRING 20163 "Server Logon and Bind"
STRING 20164 "No logon took place, so the packages were not bound."

# Message box of the translator selection.
STRING 20168 "Translator Selection"

# Text of the About page.
STRING 20107 "Sets up data sources of the HYV ODBC driver: server, protocol, bind options and translator."

# Fallback format of a server error whose message text cannot be read (at most 82
# characters; the error code is the first %s).
STRING 666 "The server reported error %s; its message text could not be read."

# Error posted when a dialog cannot be shown.
STRING 9999 "The dialog could not be shown."

# The vendor's lines on the About page (controls 609 to 611), shown for the vendor's
# own driver files (names beginning with XO, after a leading "lib"): notice, street,
# city. At most 60 characters each.
STRING 20170 "Copyright (c) HYV Software. All rights reserved."
STRING 20171 "100 Harbour Road"
STRING 20172 "Port Hyv 0101"

# Bind requests that cannot be sent: the setting is the first %s.
STRING 20180 "The setting %s contains a blank, which a bind request cannot carry. Nothing was sent to the server; the packages were not bound."
STRING 20181 "The bind request does not fit its buffer at the setting %s. Nothing was sent to the server; the packages were not bound."

# ---------------------------------------------------------------------------------
# Dialog templates. Pages 2 to 5 are laid into the sheet's frame (80 x 24 terminal:
# caption row, tab row, a 76 x 18 page area, the button row with OK, Cancel,
# Apply Now, Help and &Test Connect, and the border rows), so they are CHILD dialogs
# of exactly 76 x 18 cells with a one-cell margin. Controls are listed in tab order:
# top to bottom, left to right, a framed group as a whole. Every field is preceded
# by its label, whose & letter (Alt+letter) moves to it; page accelerators avoid the
# frame's T, A and H and the digits that switch pages. Ids 1, 2 and 9 are the pages'
# own commands and 351 lives on the frame, so no page control carries them.
# ---------------------------------------------------------------------------------

# General page: the data-source name and the connection settings. 403 is the name's
# label (disabled with the name). The Location group (labels 356 and 357) and the
# Database group (label 358) exclude each other; their frames carry no id so that
# only the labels and fields grey out. 332 and 334 are the frames of the TCP/IP and
# APPC groups, which are shown and hidden as a whole; 333/339 and 335/336/338 are
# their labels. 343 is the label of the server name, shown and hidden with it.
DIALOG 2 0 0 76 18 "General" CHILD
CONTROL 403 STATIC      1  1 20 1 "Data source &name:"
CONTROL 401 EDIT       22  1 34 1 "" TABSTOP GROUP
CONTROL 0   STATIC      1  2 20 1 "&Description:"
CONTROL 402 EDIT       22  2 53 1 "" TABSTOP
CONTROL 0   STATIC      1  3 20 1 "&Protocol:"
CONTROL 304 COMBOBOX   22  3  9 1 "" TABSTOP
CONTROL 343 STATIC     40  3 13 1 "&Server name:"
CONTROL 303 EDIT       54  3 21 1 "" TABSTOP

CONTROL 0   GROUPBOX    1  5 36 4 "Host location"
CONTROL 356 STATIC      3  6 12 1 "&Location:"
CONTROL 310 EDIT       16  6 18 1 "" TABSTOP GROUP
CONTROL 357 STATIC      3  7 12 1 "C&ollection:"
CONTROL 308 EDIT       16  7 18 1 "" TABSTOP

CONTROL 0   GROUPBOX   38  5 37 4 "Database"
CONTROL 358 STATIC     40  6 13 1 "Data&base:"
CONTROL 355 EDIT       54  6 18 1 "" TABSTOP GROUP

CONTROL 332 GROUPBOX    1 10 36 4 "TCP/IP"
CONTROL 333 STATIC      3 11 12 1 "&IP address:"
CONTROL 326 EDIT       16 11 18 1 "" TABSTOP GROUP
CONTROL 339 STATIC      3 12 12 1 "Po&rt:"
CONTROL 327 EDIT       16 12  8 1 "" NUMBER TABSTOP

CONTROL 334 GROUPBOX   38 10 37 5 "APPC"
CONTROL 335 STATIC     40 11 13 1 "Partner L&U:"
CONTROL 328 EDIT       54 11 18 1 "" TABSTOP GROUP
CONTROL 336 STATIC     40 12 13 1 "Lo&cal LU:"
CONTROL 329 EDIT       54 12 18 1 "" TABSTOP
CONTROL 338 STATIC     40 13 13 1 "&Mode name:"
CONTROL 330 EDIT       54 13 18 1 "" TABSTOP
END

# Advanced page: the logon id (301, which gets the focus), the translator button
# (305) and the name of the translator chosen (359), the conversation settings, the
# data and statement settings and the trace.
# The fields of each column start in one column and the drop-down lists of a column
# end in one column, so that their arrows line up.
DIALOG 3 0 0 76 18 "Advanced" CHILD
CONTROL 0   STATIC      1  1 20 1 "&Logon ID:"
CONTROL 301 EDIT       25  1 10 1 "" TABSTOP GROUP
CONTROL 305 BUTTON     57  1 17 1 "Tra&nslator..." TABSTOP
CONTROL 0   STATIC      1  2 20 1 "Translator:"
CONTROL 359 STATIC     25  2 49 1 "(none)"

CONTROL 0   GROUPBOX    1  3 74 5 "Conversation"
CONTROL 0   STATIC      3  4 21 1 "Con&versation type:"
CONTROL 340 COMBOBOX   25  4 18 1 "" TABSTOP GROUP
CONTROL 0   STATIC     45  4 17 1 "&Query block size:"
CONTROL 311 EDIT       64  4  4 1 "" NUMBER TABSTOP
CONTROL 0   STATIC      3  5 21 1 "&Close conversation:"
CONTROL 313 COMBOBOX   25  5 18 1 "" TABSTOP
CONTROL 0   STATIC     45  5 17 1 "&User buffer size:"
CONTROL 314 EDIT       64  5  4 1 "" NUMBER TABSTOP
CONTROL 0   STATIC      3  6 21 1 "Character &subtype:"
CONTROL 341 COMBOBOX   25  6 18 1 "" TABSTOP
CONTROL 0   STATIC     45  6 17 1 "&Maximum clients:"
CONTROL 315 EDIT       64  6  4 1 "" NUMBER TABSTOP

CONTROL 0   GROUPBOX    1  8 74 7 "Data and statements"
CONTROL 0   STATIC      3  9 21 1 "&Decimal delimiter:"
CONTROL 322 COMBOBOX   25  9 18 1 "" TABSTOP GROUP
CONTROL 0   STATIC      3 10 21 1 "Strin&g delimiter:"
CONTROL 325 COMBOBOX   25 10 18 1 "" TABSTOP
CONTROL 0   STATIC      3 11 21 1 "Decimal &precision:"
CONTROL 324 COMBOBOX   25 11 18 1 "" TABSTOP
CONTROL 0   STATIC      3 12 21 1 "&Isolation level:"
CONTROL 317 COMBOBOX   25 12 18 1 "" TABSTOP
CONTROL 0   STATIC      3 13 21 1 "Create table suffi&x:"
CONTROL 353 EDIT       25 13 47 1 "" TABSTOP

CONTROL 348 CHECKBOX    1 16 40 1 "T&race the driver's calls" TABSTOP GROUP
END

# Bind page: the package settings, the execute authority (316 switches 349, the
# label of the grantee, and 350 on and off) and the Bind button (323).
DIALOG 4 0 0 76 18 "Bind" CHILD
CONTROL 0   GROUPBOX    1  1 74 6 "Package"
CONTROL 0   STATIC      3  2 18 1 "&Package name:"
CONTROL 309 EDIT       22  2  9 1 "" TABSTOP GROUP
CONTROL 0   STATIC     40  2 16 1 "Package &owner:"
CONTROL 320 EDIT       57  2 10 1 "" TABSTOP
CONTROL 0   STATIC      3  3 18 1 "&Collection:"
CONTROL 308 EDIT       22  3 50 1 "" TABSTOP
CONTROL 0   STATIC      3  4 18 1 "&Resource release:"
CONTROL 318 COMBOBOX   22  4 15 1 "" TABSTOP
CONTROL 0   STATIC     40  4 16 1 "Bi&nd action:"
CONTROL 342 COMBOBOX   57  4 10 1 "" TABSTOP
CONTROL 0   STATIC      3  5 18 1 "&Dynamic sections:"
CONTROL 321 EDIT       22  5  5 1 "" NUMBER TABSTOP
CONTROL 352 CHECKBOX   40  5 30 1 "Cursors &with hold" TABSTOP

CONTROL 0   GROUPBOX    1  8 74 4 "Execute authority"
CONTROL 316 CHECKBOX    3  9 45 1 "&Grant execute authority on the packages" TABSTOP GROUP
CONTROL 349 STATIC      5 10 16 1 "Grant to &user:"
CONTROL 350 EDIT       22 10 30 1 "" TABSTOP

CONTROL 323 BUTTON      3 13 17 1 "&Bind Packages" TABSTOP GROUP
CONTROL 0   STATIC     23 13 52 2 "Saves all pages, logs on to the server and binds\nthe driver's packages with these settings." MULTILINE
END

# About page: 601 to 604 are the animated lines; 605, 607 and 608 show the driver
# file's path, date and size, 606 the text of string 20107; 609 to 611 take the
# vendor's lines, and 612 to 615 (their heading and labels) are hidden when the
# driver file is not the vendor's.
DIALOG 5 0 0 76 18 "About" CHILD
CONTROL 601 STATIC      1  1 74 1 "HYV ODBC Driver" CENTER
CONTROL 602 STATIC      1  2 74 1 "Data Source Setup" CENTER
CONTROL 603 STATIC      1  3 74 1 "* * *" CENTER
CONTROL 604 STATIC      1  4 74 1 "F6, Ctrl-PgUp / Ctrl-PgDn or Alt+1..4 switch pages" CENTER
CONTROL 0   STATIC      1  6 13 1 "Driver file:"
CONTROL 605 STATIC     15  6 60 2 "(unknown)" MULTILINE
CONTROL 0   STATIC      1  8 13 1 "Date:"
CONTROL 607 STATIC     15  8 30 1 "(unknown)"
CONTROL 0   STATIC      1  9 13 1 "Size:"
CONTROL 608 STATIC     15  9 30 1 "(unknown)"
CONTROL 606 STATIC      1 11 74 2 "(no description)" MULTILINE
CONTROL 612 STATIC      1 13 74 1 "Supplier of this driver file:"
CONTROL 613 STATIC      1 14 13 1 "Notice:"
CONTROL 609 STATIC     15 14 60 1 ""
CONTROL 614 STATIC      1 15 13 1 "Street:"
CONTROL 610 STATIC     15 15 60 1 ""
CONTROL 615 STATIC      1 16 13 1 "City:"
CONTROL 611 STATIC     15 16 60 1 ""
END

# Logon dialog: user id 345 and password 347 (8 characters each), Logon 344 and
# Cancel 346. It opens in the state of an empty user id (password and Logon
# disabled, Cancel the default button); typing a user id enables them and makes
# Logon the default. Esc presses Cancel; a failed logon leaves it open for another try.
DIALOG 6 0 0 50 11 "Server Logon" CENTER
CONTROL 354 STATIC      2  1 46 2 "Log on to the server to bind the packages of\nthis data source." MULTILINE
CONTROL 0   STATIC      2  4 12 1 "&User ID:"
CONTROL 345 EDIT       15  4 10 1 "" TABSTOP GROUP
CONTROL 0   STATIC      2  6 12 1 "&Password:"
CONTROL 347 EDIT       15  6 10 1 "" PASSWORD DISABLED TABSTOP
CONTROL 344 BUTTON     11  9 13 1 "&Logon" DISABLED TABSTOP GROUP
CONTROL 346 DEFBUTTON  27  9 12 1 "&Cancel" TABSTOP
END
