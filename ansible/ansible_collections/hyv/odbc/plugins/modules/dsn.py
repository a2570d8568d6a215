#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: HYV setup library developers
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: dsn
short_description: Manage a data source of the HYV ODBC driver
version_added: "0.1.0"
description:
  - Makes one ODBC data source of the HYV ODBC driver present with the given settings,
    or absent, through the C(hyvsetup apply) command of the managed host.
  - The settings are checked against the driver's attribute table before anything is
    written; a request that changes nothing writes nothing.
  - The module never edits C(odbc.ini) itself; C(hyvsetup) writes through the ODBC
    installer and the driver's setup library.
options:
  name:
    description: The data source's name.
    required: true
    type: str
  state:
    description: Whether the data source should exist.
    choices: [present, absent]
    default: present
    type: str
  scope:
    description:
      - C(user) for the data sources of the user the task runs as, C(system) for the
        machine's (which needs root).
    choices: [user, system]
    default: user
    type: str
  driver:
    description:
      - The driver as registered in C(odbcinst.ini).
      - Without it, an existing data source keeps its driver and a new one gets
        C(HYV ODBC Driver).
    type: str
  settings:
    description:
      - Keyword and value of each setting to set (long or short keywords, as
        C(hyvsetup keywords) lists them). Settings not named keep their values.
      - Values are strings, whole numbers or booleans (stored as 1 or 0).
    type: dict
    default: {}
  executable:
    description: The C(hyvsetup) program to run; found on C(PATH) when not given.
    type: path
attributes:
  check_mode:
    support: full
    description:
      - Reports what would change and writes nothing (C(hyvsetup apply --check)), in one run
        of the same checks and comparison as a real run, so it reports the change a real run
        would make.
  diff_mode:
    support: full
    description: Shows the data source's section before and after.
  platform:
    support: full
    platforms: posix
    description: Any host with C(hyvsetup) and the ODBC installer.
author:
  - HYV setup library developers (@hyvodbc)
'''

EXAMPLES = r'''
- name: The reports data source, for every user of the host
  hyv.odbc.dsn:
    name: Reports
    scope: system
    settings:
      SRVR: db1
      IP: db1.example.com
      PORT: 5179
      Protocol: TCP/IP

- name: No more test data source
  hyv.odbc.dsn:
    name: Test
    state: absent
'''

RETURN = r'''
action:
  description: What was done (or would be, in check mode).
  returned: success
  type: str
  sample: changed
  choices: [added, changed, removed, unchanged]
file:
  description: The profile that holds the data source.
  returned: success
  type: str
  sample: /etc/odbc.ini
before:
  description: The section's entries before the task (null when there was none); passwords masked.
  returned: success
  type: dict
  sample: {"Driver": "HYV ODBC Driver", "ServerName": "db1"}
after:
  description: The section's entries after the task (null when it is gone); passwords masked.
  returned: success
  type: dict
  sample: {"Driver": "HYV ODBC Driver", "ServerName": "db2"}
status:
  description: The exit status of C(hyvsetup) when it failed (see its manual page).
  returned: failure
  type: int
  sample: 2
error:
  description: The kind of failure C(hyvsetup) reported (usage, not_found, file, lock_busy, driver, refused, ...).
  returned: failure
  type: str
  sample: usage
'''

import json

from ansible.module_utils.basic import AnsibleModule


def section_text(name, entries):
    """The section as the file holds it, for diff mode; empty when there is none."""
    if entries is None:
        return ''
    lines = ['[%s]' % name] + ['%s=%s' % (key, value) for key, value in entries.items()]
    return '\n'.join(lines) + '\n'


def desired_state(params):
    """The one data source as hyvsetup apply reads it."""
    settings = {}
    for key, value in (params['settings'] or {}).items():
        if isinstance(value, bool) or isinstance(value, int) or isinstance(value, str):
            settings[key] = value
        else:
            return None, 'the setting %s must be a string, a whole number or a boolean' % key
    entry = {'name': params['name'], 'scope': params['scope'], 'state': params['state'], 'settings': settings}
    if params['driver']:
        entry['driver'] = params['driver']
    return {'data_sources': [entry]}, None


def main():
    module = AnsibleModule(
        argument_spec=dict(
            name=dict(type='str', required=True),
            state=dict(type='str', default='present', choices=['present', 'absent']),
            scope=dict(type='str', default='user', choices=['user', 'system']),
            driver=dict(type='str'),
            settings=dict(type='dict', default={}),
            executable=dict(type='path'),
        ),
        supports_check_mode=True,
    )
    state, problem = desired_state(module.params)
    if problem:
        module.fail_json(msg=problem)
    executable = module.params['executable'] or module.get_bin_path('hyvsetup', required=True)
    command = [executable, 'apply', '-', '--json']
    if module.check_mode:
        command.append('--check')
    rc, out, err = module.run_command(command, data=json.dumps(state), binary_data=True)

    try:
        report = json.loads(out)
    except ValueError:
        report = None
    if rc != 0 or not isinstance(report, dict) or 'error' in report:
        messages = report.get('messages') if isinstance(report, dict) else None
        message = '; '.join(messages) if messages else (err.strip() or 'hyvsetup failed with status %d' % rc)
        module.fail_json(msg=message, rc=rc, stdout=out, stderr=err,
                         status=report.get('status', rc) if isinstance(report, dict) else rc,
                         error=report.get('error', 'failed') if isinstance(report, dict) else 'failed')

    entry = report['data_sources'][0]
    result = dict(changed=bool(report['changed']), action=entry['action'], file=entry['file'],
                  before=entry['before'], after=entry['after'])
    if module._diff:
        header = '%s [%s]' % (entry['file'], entry['name'])
        result['diff'] = dict(before=section_text(entry['name'], entry['before']),
                              after=section_text(entry['name'], entry['after']),
                              before_header=header, after_header=header)
    module.exit_json(**result)


if __name__ == '__main__':
    main()
