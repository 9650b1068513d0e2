#!/usr/bin/env bash
# The example playbook that deploys kelvaron to many desks is one Ansible
# takes: `ansible-playbook --syntax-check`, with no desk reached.
#
# Usage: fleet_example_test.sh PLAYBOOK
set -euo pipefail

playbook=$(realpath "$1")
if ! command -v ansible-playbook > /dev/null; then
  echo "ansible-playbook is not installed (Debian: ansible-core)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Ansible's temporary files, and no ansible.cfg but its defaults.
export HOME=$work ANSIBLE_LOCAL_TEMP=$work/tmp
cd "$work"
ansible-playbook --syntax-check -i localhost, "$playbook"
