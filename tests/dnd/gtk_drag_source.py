#!/usr/bin/python3
"""A real GTK 3 drag source: a window at (X, Y) whose label drags the given URIs as
text/uri-list. Reports "ready X Y W H" (the label's root rectangle) once shown, then
"drag-end" or "drag-failed". Prints "skip: REASON" and exits 77 when GTK cannot start.

gtk_drag_source.py X Y URI...
"""
import sys

try:
    import gi
    gi.require_version("Gtk", "3.0")
    from gi.repository import Gdk, GLib, Gtk
    if not Gtk.init_check(sys.argv)[0]:
        raise RuntimeError("Gtk.init_check failed")
except Exception as error:  # any failure to start GTK is a skip, not a test failure
    print("skip: %s" % error, flush=True)
    sys.exit(77)


def main():
    x, y, uris = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]
    window = Gtk.Window(title="gtk drag source")
    window.move(x, y)
    label = Gtk.Label(label="drag me")
    box = Gtk.EventBox()
    box.set_size_request(200, 120)
    box.add(label)
    window.add(box)

    box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
    box.drag_source_add_uri_targets()
    box.connect("drag-data-get", lambda w, ctx, data, info, time: data.set_uris(uris))
    box.connect("drag-end", lambda *a: print("drag-end", flush=True))
    box.connect("drag-failed", lambda *a: print("drag-failed", flush=True) or False)

    def report(*_):
        ox, oy = box.get_window().get_origin()[1:]
        alloc = box.get_allocation()
        print("ready %d %d %d %d" % (ox, oy, alloc.width, alloc.height), flush=True)
        return False

    window.connect("map-event", lambda *a: GLib.timeout_add(100, report) and False)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()


main()
