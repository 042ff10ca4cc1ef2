#!/usr/bin/python3
"""Walks the client's accessibility tree through the AT-SPI bus, as a screen reader sees it.

Every control that takes the focus and is shown must have a role and a name (a combo box may be
named by the caption it is labelled by); the toolbar commands are push buttons that can be
pressed; required fields say so; a validation given through the bus is told on the command."""

import subprocess
import sys
import time

import pyatspi

FOCUSABLE_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_COMBO_BOX,
    pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT,
    pyatspi.ROLE_LIST, pyatspi.ROLE_TABLE, pyatspi.ROLE_PAGE_TAB_LIST, pyatspi.ROLE_PAGE_TAB,
    pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_COLUMN_HEADER, pyatspi.ROLE_ROW_HEADER,
}
failures = []


def fail(msg):
    failures.append(msg)
    print("FAIL: " + msg)


def find_app(name, timeout=40):
    deadline = time.time() + timeout
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == name and app.childCount > 0:
                return app
        time.sleep(0.5)
    return None


def walk(acc, out, depth=0):
    if acc is None or depth > 60:
        return
    try:
        state = acc.getState()
    except Exception:
        return
    if not state.contains(pyatspi.STATE_SHOWING):
        return
    if state.contains(pyatspi.STATE_FOCUSABLE) and state.contains(pyatspi.STATE_ENABLED):
        out.append(acc)
    # Items of lists and tables are named by their text; the controls are what matters here.
    if acc.getRole() in (pyatspi.ROLE_TABLE, pyatspi.ROLE_LIST, pyatspi.ROLE_COMBO_BOX):
        return
    for i in range(acc.childCount):
        walk(acc.getChildAtIndex(i), out, depth + 1)


def labelled_by(acc):
    names = []
    for rel in acc.getRelationSet():
        if rel.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            for t in range(rel.getNTargets()):
                names.append(rel.getTarget(t).name)
    return " ".join(n for n in names if n)


def check_tree(app, where):
    nodes = []
    for i in range(app.childCount):
        walk(app.getChildAtIndex(i), nodes)
    if not nodes:
        fail(where + ": no focusable control in the tree")
    for n in nodes:
        role = n.getRole()
        name = n.name or ""
        # A tab control takes the focus for its tab bar.
        if role == pyatspi.ROLE_FILLER and any(
                n.getChildAtIndex(i) and n.getChildAtIndex(i).getRole() == pyatspi.ROLE_PAGE_TAB_LIST
                for i in range(n.childCount)):
            if not name.strip():
                fail("%s: a tab control with no name" % where)
            continue
        if role not in FOCUSABLE_ROLES:
            fail("%s: %r has role %s" % (where, name, n.getRoleName()))
        if role in (pyatspi.ROLE_PAGE_TAB_LIST, pyatspi.ROLE_PAGE_TAB):
            continue
        if role == pyatspi.ROLE_COMBO_BOX:
            if not (labelled_by(n) or n.description):
                fail("%s: a combo box (%r) with no caption" % (where, name))
            continue
        if not name.strip():
            fail("%s: a %s with no name" % (where, n.getRoleName()))
        if "*" in name:
            fail("%s: %r keeps the mandatory mark in its name" % (where, name))
    print("%s: %d focusable controls" % (where, len(nodes)))
    return nodes


def by_name(nodes, name, role=None):
    for n in nodes:
        if n.name == name and (role is None or n.getRole() == role):
            return n
    return None


def keys(*names):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *names], check=True)
    time.sleep(0.6)


def main():
    app = find_app("Orvela")
    if app is None:
        print("FAIL: the client never appeared on the accessibility bus")
        return 1
    time.sleep(1.5)
    nodes = check_tree(app, "inicio")
    for command in ("Novo", "Abrir", "Gravar", "Imprimir", "Validar", "Submeter", "Importar", "Sair"):
        b = by_name(nodes, command, pyatspi.ROLE_PUSH_BUTTON)
        if b is None:
            fail("the command %r is not a push button on the bus" % command)
        elif b.queryAction().nActions < 1:
            fail("the command %r cannot be pressed" % command)
    combos = [n for n in nodes if n.getRole() == pyatspi.ROLE_COMBO_BOX]
    if not any("Tipo de entidade" in labelled_by(c) for c in combos):
        fail("the applicant type is not labelled by its caption")

    # Type N with the keyboard (the window opens on the applicant type), then its page.
    win = subprocess.run(["xdotool", "search", "--name", "Vestral Orvela"], capture_output=True, text=True)
    wid = win.stdout.split()[0] if win.stdout.split() else None
    if wid:
        subprocess.run(["xdotool", "windowfocus", "--sync", wid])
    keys("Down", "Down", "Down")
    nodes = check_tree(app, "identificacao")
    nome = by_name(nodes, "Nome")
    if nome is None:
        fail("the field Nome is not on the bus by its caption")
    elif "Preenchimento obrigatório" not in (nome.description or ""):
        fail("the field Nome does not say it is required: %r" % nome.description)
    keys("ctrl+Next")
    nodes = check_tree(app, "utilizacao pontual")
    if by_name(nodes, "Nº de dias de utilização pretendidos", pyatspi.ROLE_SPIN_BUTTON) is None:
        fail("the days of use are not a named spin button")
    if by_name(nodes, "Cenografia", pyatspi.ROLE_CHECK_BOX) is None:
        fail("the area check boxes are not named by their captions")

    # Validate through the bus, as a screen reader's command would.
    validar = by_name(nodes, "Validar", pyatspi.ROLE_PUSH_BUTTON)
    if validar is not None:
        action = validar.queryAction()
        action.doAction(0)
        time.sleep(1.0)
        if "erro" not in (validar.description or ""):
            fail("the validation's outcome is not told on its command: %r" % validar.description)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
