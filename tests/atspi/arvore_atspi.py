#!/usr/bin/python3
"""Walks the client's accessibility tree through the AT-SPI bus, as a screen reader sees it.

Every control that takes the focus and is shown must have a role and a name (a combo box may be
named by the caption it is labelled by); the toolbar commands are push buttons that can be
pressed; required fields say so. The outcomes a screen reader must hear without the focus moving
(a validation, a refused log-in) arrive on the bus as alerts shown with their text, and no event
of the password field carries what is typed. Every wait is for its condition, with a deadline."""

import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

FOCUSABLE_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_COMBO_BOX,
    pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT,
    pyatspi.ROLE_LIST, pyatspi.ROLE_TABLE, pyatspi.ROLE_PAGE_TAB_LIST, pyatspi.ROLE_PAGE_TAB,
    pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_COLUMN_HEADER, pyatspi.ROLE_ROW_HEADER,
}
EVENTS = ("object:state-changed:showing", "object:property-change:accessible-name", "object:text-changed")
TYPED_PASSWORD = "errada2"
failures = []
events = []  # (type, role of the source, name of the source, any_data as text)


def fail(msg):
    failures.append(msg)
    print("FAIL: " + msg)


def on_event(event):
    try:
        role = event.source.getRole()
        name = event.source.name or ""
    except Exception:
        role, name = None, ""
    events.append((event.type, role, name, "" if event.any_data is None else str(event.any_data)))


def pump():
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_for(condition, what, timeout=20):
    """Polls `condition` (bus events delivered meanwhile) until it holds; fails after `timeout`."""
    deadline = time.time() + timeout
    while True:
        pump()
        try:
            result = condition()
        except Exception:
            result = None
        if result:
            return result
        if time.time() > deadline:
            fail("gave up waiting for " + what)
            return None
        time.sleep(0.05)


def find_app(name):
    def found():
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == name and app.childCount > 0:
                return app
        return None
    return wait_for(found, "the client on the accessibility bus", timeout=40)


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


def focusable(app):
    nodes = []
    for i in range(app.childCount):
        walk(app.getChildAtIndex(i), nodes)
    return nodes


def labelled_by(acc):
    names = []
    for rel in acc.getRelationSet():
        if rel.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            for t in range(rel.getNTargets()):
                names.append(rel.getTarget(t).name)
    return " ".join(n for n in names if n)


def check_tree(app, where):
    nodes = focusable(app)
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


def find_in(app, name, role):
    """The first shown object of `role` named `name`, anywhere in the tree."""
    def search(acc, depth=0):
        if acc is None or depth > 60:
            return None
        try:
            if not acc.getState().contains(pyatspi.STATE_SHOWING):
                return None
            if acc.getRole() == role and (acc.name or "") == name:
                return acc
        except Exception:
            return None
        for i in range(acc.childCount):
            found = search(acc.getChildAtIndex(i), depth + 1)
            if found is not None:
                return found
        return None
    for i in range(app.childCount):
        found = search(app.getChildAtIndex(i))
        if found is not None:
            return found
    return None


def keys(*names):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *names], check=True)


def typed(text):
    subprocess.run(["xdotool", "type", "--delay", "40", text], check=True)


def click(acc):
    x, y, w, h = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", "--sync", str(x + w // 2), str(y + h // 2), "click", "1"],
                   check=True)


def alert_shown(text_part):
    return any(t == "object:state-changed:showing" and role == pyatspi.ROLE_ALERT and text_part in name
               for t, role, name, _ in events)


def main():
    app = find_app("Orvela")
    if app is None:
        return 1
    for kind in EVENTS:
        pyatspi.Registry.registerEventListener(on_event, kind)
    wait_for(lambda: by_name(focusable(app), "Novo", pyatspi.ROLE_PUSH_BUTTON), "the toolbar on the bus")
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
    if by_name(combos, "Tipo de entidade") is None:
        fail("the applicant type is not named by its caption: %r" % [c.name for c in combos])

    # Type N with the keyboard (the window opens on the applicant type), then its page.
    win = subprocess.run(["xdotool", "search", "--name", "Vestral Orvela"], capture_output=True, text=True)
    wid = win.stdout.split()[0] if win.stdout.split() else None
    if wid:
        subprocess.run(["xdotool", "windowfocus", "--sync", wid])
    keys("Down", "Down", "Down")
    wait_for(lambda: by_name(focusable(app), "Nome"), "the identification page of type N")
    nodes = check_tree(app, "identificacao")
    nome = by_name(nodes, "Nome")
    if nome is None:
        fail("the field Nome is not on the bus by its caption")
    elif "Preenchimento obrigatório" not in (nome.description or ""):
        fail("the field Nome does not say it is required: %r" % nome.description)
    keys("ctrl+Next")
    wait_for(lambda: by_name(focusable(app), "Nº de dias de utilização pretendidos", pyatspi.ROLE_SPIN_BUTTON),
             "the page of occasional use")
    nodes = check_tree(app, "utilizacao pontual")
    if by_name(nodes, "Cenografia", pyatspi.ROLE_CHECK_BOX) is None:
        fail("the area check boxes are not named by their captions")

    # Validate through the bus, as a screen reader's command would: the outcome is an alert.
    validar = by_name(nodes, "Validar", pyatspi.ROLE_PUSH_BUTTON)
    if validar is None:
        fail("the command Validar is not on the bus: the validation's outcome cannot be checked")
    else:
        validar.queryAction().doAction(0)
        if wait_for(lambda: alert_shown("erro"), "an alert with the validation's outcome"):
            print("validation: alert received")
        if "erro" not in (validar.description or ""):
            fail("the validation's outcome is not told on its command: %r" % validar.description)

    # A refused log-in (the service cannot be reached) is an alert too; the password typed on the
    # way travels in no event.
    sessao = by_name(focusable(app), "Iniciar sessão", pyatspi.ROLE_PUSH_BUTTON)
    if sessao is None:
        fail("the session button is not on the bus")
    else:
        click(sessao)
        pwd = wait_for(lambda: find_in(app, "Senha", pyatspi.ROLE_PASSWORD_TEXT), "the log-in dialog")
        if pwd is not None:
            typed("501234560")
            keys("Tab")
            wait_for(lambda: pwd.getState().contains(pyatspi.STATE_FOCUSED), "the password field's focus")
            before = len(events)
            typed(TYPED_PASSWORD)
            keys("BackSpace", "ctrl+a", "Delete")
            typed(TYPED_PASSWORD)
            wait_for(lambda: sum(1 for e in events[before:] if e[0].startswith("object:text-changed")
                                 and e[1] == pyatspi.ROLE_PASSWORD_TEXT) >= 2 * len(TYPED_PASSWORD),
                     "the password field's text events")
            for kind, role, _, data in events[before:]:
                if role == pyatspi.ROLE_PASSWORD_TEXT and kind.startswith("object:text-changed") and any(
                        c in data for c in TYPED_PASSWORD):
                    fail("a text event of the password field carries %r" % data)
            keys("Return")
            # The message that the service cannot be reached (a window of its own), then the
            # refusal's lines in the dialog.
            wait_for(lambda: any(app.getChildAtIndex(i) is not None
                                 and app.getChildAtIndex(i).getRole() == pyatspi.ROLE_ALERT
                                 for i in range(app.childCount)), "the message box")
            keys("Return")
            if wait_for(lambda: alert_shown("Não é possivel iniciar sessão!"), "an alert with the refused log-in"):
                print("log-in: alert received")
            keys("Escape")
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
