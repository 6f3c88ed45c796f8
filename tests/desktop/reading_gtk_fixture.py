#!/usr/bin/env python3
"""GTK 3 windows for the reading tests.

    reading_gtk_fixture.py dialog   a main window with a large button, and a dialog of its own over it
    reading_gtk_fixture.py text     a text view of three paragraphs

Prints "ready" once its windows are shown.
"""
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

PARAGRAPHS = [
    "The first paragraph tells where the station is.",
    "The second paragraph tells when the trains leave.",
    "The third paragraph tells what a ticket costs.",
]


def ready():
    print("ready", flush=True)
    return False


def dialog():
    main = Gtk.Window(title="GTK main window")
    main.move(60, 80)
    main.set_default_size(640, 480)
    box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
    box.pack_start(Gtk.Button(label="Main window button"), True, True, 0)
    box.pack_start(Gtk.Label(label="Main window status"), False, False, 8)
    main.add(box)
    main.show_all()
    ask = Gtk.Dialog(title="GTK dialog", transient_for=main, modal=True)
    ask.move(220, 200)
    ask.set_default_size(320, 160)
    area = ask.get_content_area()
    area.pack_start(Gtk.Label(label="Dialog question"), True, True, 8)
    area.pack_start(Gtk.Button(label="Dialog answer"), True, True, 8)
    ask.show_all()
    main.connect("destroy", Gtk.main_quit)


def text():
    window = Gtk.Window(title="GTK text")
    window.move(100, 100)
    window.set_default_size(700, 400)
    view = Gtk.TextView()
    view.set_wrap_mode(Gtk.WrapMode.WORD)
    view.get_buffer().set_text("\n".join(PARAGRAPHS))
    window.add(view)
    window.show_all()
    window.connect("destroy", Gtk.main_quit)


def main():
    {"dialog": dialog, "text": text}[sys.argv[1]]()
    GLib.timeout_add(300, ready)
    Gtk.main()


if __name__ == "__main__":
    main()
