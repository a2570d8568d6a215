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
