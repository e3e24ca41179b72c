#!/usr/bin/python3
"""Drops files onto whatever X window is under a point of the screen, as a
Linux file manager does when a person drags files there: the XDND protocol
offering text/uri-list.

    xdnd_drop.py STATUS_FILE X Y URI...

Its outcome goes to STATUS_FILE (whoever started it may have no way to
wait for a Linux process) and is its exit code: 0 once the target has
taken the drop (XdndFinished), 1 when it refused it, 2 on a timeout, 3 when
no window under the point takes drops, 4 on any other error, 5 when
python3-xlib is missing.
"""
import os
import sys
import time

try:
    from Xlib import X, display
    from Xlib.protocol import event
except ImportError:  # reported through the status file like the rest
    X = None

XDND_VERSION = 5
TIMEOUT_SECONDS = 10


def find_target(disp, x, y):
    """The innermost window under (x, y) that announces XdndAware, searching
    from the root down as drag sources do."""
    root = disp.screen().root
    aware = disp.intern_atom("XdndAware")
    window = root
    target = None
    while True:
        reply = window.translate_coords(root, x, y)
        child = reply.child
        if not child or child == X.NONE:
            return target
        if child.get_full_property(aware, X.AnyPropertyType):
            target = child
        window = child


def send(disp, target, kind, data):
    message = event.ClientMessage(
        window=target, client_type=disp.intern_atom(kind), data=(32, data + [0] * (5 - len(data))))
    target.send_event(message, event_mask=X.NoEventMask)
    disp.flush()


def drag_and_drop(argv):
    x, y = int(argv[0]), int(argv[1])
    payload = "".join(uri + "\r\n" for uri in argv[2:]).encode("ascii")

    disp = display.Display()
    root = disp.screen().root
    target = find_target(disp, x, y)
    if target is None:
        print("xdnd_drop: no XdndAware window at %d,%d" % (x, y), file=sys.stderr)
        return 3

    source = root.create_window(-10, -10, 1, 1, 0, X.CopyFromParent)
    selection = disp.intern_atom("XdndSelection")
    uri_list = disp.intern_atom("text/uri-list")
    copy = disp.intern_atom("XdndActionCopy")
    source.set_selection_owner(selection, X.CurrentTime)
    disp.flush()

    send(disp, target, "XdndEnter", [source.id, XDND_VERSION << 24, uri_list])
    send(disp, target, "XdndPosition", [source.id, 0, (x << 16) | y, X.CurrentTime, copy])

    deadline = time.monotonic() + TIMEOUT_SECONDS
    dropped = False
    while time.monotonic() < deadline:
        if not disp.pending_events():
            time.sleep(0.005)
            continue
        e = disp.next_event()
        if e.type == X.SelectionRequest:
            # The target reads the offered data: the URIs, nothing else.
            prop = e.property or e.target
            if e.target == uri_list:
                e.requestor.change_property(prop, uri_list, 8, payload)
            else:
                prop = X.NONE
            notify = event.SelectionNotify(time=e.time, requestor=e.requestor, selection=e.selection,
                                           target=e.target, property=prop)
            e.requestor.send_event(notify)
            disp.flush()
        elif e.type == X.ClientMessage and e.client_type == disp.intern_atom("XdndStatus"):
            if dropped:
                continue
            if not e.data[1][1] & 1:
                send(disp, target, "XdndLeave", [source.id])
                print("xdnd_drop: the target refused the drop", file=sys.stderr)
                return 1
            send(disp, target, "XdndDrop", [source.id, 0, X.CurrentTime])
            dropped = True
        elif e.type == X.ClientMessage and e.client_type == disp.intern_atom("XdndFinished"):
            return 0
    print("xdnd_drop: timed out (dropped: %s)" % dropped, file=sys.stderr)
    return 2


def main(argv):
    status_file = argv[1]
    try:
        if X is None:
            print("xdnd_drop: python3-xlib is missing", file=sys.stderr)
            status = 5
        else:
            status = drag_and_drop(argv[2:])
    except Exception as error:  # reported through the status like the rest
        print("xdnd_drop: %r" % error, file=sys.stderr)
        status = 4
    with open(status_file + ".part", "w") as out:
        out.write("%d\n" % status)
    os.replace(status_file + ".part", status_file)
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
