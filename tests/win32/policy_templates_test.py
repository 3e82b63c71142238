#!/usr/bin/python3
"""The policy templates read back: every text and presentation the ADMX names is in both the
English and the Japanese ADML, the two hold the same ids, and each policy writes the key
and value the saver reads, with the values it takes.

  policy_templates_test.py POLICY_DIR
"""
import os
import re
import sys
import xml.etree.ElementTree as ET

NS = {'p': 'http://schemas.microsoft.com/GroupPolicy/2006/07/PolicyDefinitions'}
# What the saver reads under HKLM, then HKCU: the value's name and what it takes.
READ = {'Speed': {'decimal': {'0', '1', '2'}}, 'Pictures': {'text': None}, 'Screens': {'string': {'primary', 'each'}}}
KEY = r'Software\Policies\Z_Palto'


def main(folder):
    failures = []
    admx_text = open(os.path.join(folder, 'Z_Palto.admx'), encoding='utf-8').read()
    admx = ET.fromstring(admx_text)
    strings = set(re.findall(r'\$\(string\.([A-Za-z0-9_]+)\)', admx_text))
    presentations = set(re.findall(r'\$\(presentation\.([A-Za-z0-9_]+)\)', admx_text))
    ids = {}
    for language in ('en-US', 'ja-JP'):
        adml = ET.parse(os.path.join(folder, language, 'Z_Palto.adml')).getroot()
        have = {s.get('id') for s in adml.iterfind('.//p:stringTable/p:string', NS) if (s.text or '').strip()}
        shown = {s.get('id') for s in adml.iterfind('.//p:presentationTable/p:presentation', NS)}
        ids[language] = have
        failures += ['%s lacks the text %s' % (language, s) for s in sorted(strings - have)]
        failures += ['%s lacks the presentation %s' % (language, s) for s in sorted(presentations - shown)]
    if ids['en-US'] != ids['ja-JP']:
        failures.append('the languages differ in %s' % sorted(ids['en-US'] ^ ids['ja-JP']))
    seen = set()
    for policy in admx.iterfind('.//p:policies/p:policy', NS):
        if policy.get('key') != KEY:
            failures.append('%s writes %s' % (policy.get('name'), policy.get('key')))
        for element in policy.find('p:elements', NS):
            name = element.get('valueName')
            seen.add(name)
            if name not in READ:
                failures.append('%s writes %s, which the saver does not read' % (policy.get('name'), name))
                continue
            kind, allowed = next(iter(READ[name].items()))
            if kind == 'text':
                if element.tag != '{%s}text' % NS['p']:
                    failures.append('%s is not a text' % name)
                continue
            values = {v.get('value') if kind == 'decimal' else v.text
                      for v in element.iterfind('.//p:value/p:' + kind, NS)}
            if values != allowed:
                failures.append('%s offers %s, the saver takes %s' % (name, sorted(values), sorted(allowed)))
    if seen != set(READ):
        failures.append('the template sets %s, the saver reads %s' % (sorted(seen), sorted(READ)))
    for f in failures:
        print('FAILED:', f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
