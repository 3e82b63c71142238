"""A program directory as a copy that is not installed has it: the program as z_palto,
its pictures and its settings file beside it."""

import os
import shutil

from .pictures import write_pictures


def program_dir(path, binary, pictures=write_pictures, speed=b"2\r\n", owner=None):
    """Makes `path` such a directory with a copy of `binary`. `pictures` is a directory
    whose Z_Palto*.dat files are copied, or a function that writes them into `path`;
    `speed` the settings file's bytes (None: no file); `owner` a harness User who is given
    the directory and its files."""
    os.makedirs(path, exist_ok=True)
    shutil.copy2(binary, os.path.join(path, "z_palto"))
    if callable(pictures):
        pictures(path)
    elif pictures:
        for name in os.listdir(pictures):
            if name.startswith("Z_Palto") and name.endswith(".dat"):
                shutil.copy2(os.path.join(pictures, name), path)
    if speed is not None:
        with open(os.path.join(path, "Z_Palto.ini"), "wb") as f:
            f.write(speed)
    if owner is not None:
        owner.own(path)
    return path
