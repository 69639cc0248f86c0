"""The drill's words as the user reads them, for the tests in Python and in shell: the texts of
dialogue.json beside this file, which the tests in C++ and JavaScript read too. A text given there
as a list is its items one after another; each {name} in braces stands for a number.

Run as a program, it writes the texts named, one after another, with nothing between or after
them, each {name} filled in from the name=NUMBER given:

  python3 tests/support/dialogue.py GREETING PROMPT
  python3 tests/support/dialogue.py ANNOUNCEMENT seconds=6
"""

import json
import os
import sys


def _read():
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "dialogue.json")
    with open(path, encoding="utf-8") as file:
        texts = json.load(file)
    return {name: "".join(text) if isinstance(text, list) else text for name, text in texts.items()}


WORDS = _read()


def words(name, **numbers):
    """The text, with each {name} in it filled in from numbers."""
    return WORDS[name].format(**numbers)


if __name__ == "__main__":
    arguments = sys.argv[1:]
    numbers = dict(argument.split("=", 1) for argument in arguments if "=" in argument)
    names = [argument for argument in arguments if "=" not in argument]
    sys.stdout.write("".join(words(name, **numbers) for name in names))
