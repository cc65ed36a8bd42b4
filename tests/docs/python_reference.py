# The Python module's reference, from its docstrings: every public name must have one, so the
# reference cannot leave a name out. Writes OUT/vexilant.html and OUT/vexilant.txt (pydoc).
#
# usage: PYTHONPATH=BUILD/python /usr/bin/python3 tests/docs/python_reference.py STUBS OUT
# STUBS is the package's __init__.pyi: the names it declares are the public ones. Prints "ok ..."
# / "FAILED ..." lines and a last line "python-reference: P passed, F failed".
# SPDX-License-Identifier: MIT
import ast
import inspect
import pydoc
import sys
from pathlib import Path

from check_lines import Checks

import vexilant

check = Checks("python-reference")


def declared(stubs):
    """{name: [member names]} of the stubs' public module names and classes."""
    names = {}
    for node in ast.parse(stubs.read_text()).body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)) and not node.name.startswith("_"):
            members = []
            for item in getattr(node, "body", []) if isinstance(node, ast.ClassDef) else []:
                if isinstance(item, ast.FunctionDef):
                    members.append(item.name)
                elif isinstance(item, ast.AnnAssign) and isinstance(item.target, ast.Name):
                    members.append(item.target.id)
            names[node.name] = members
        elif isinstance(node, ast.AnnAssign) and isinstance(node.target, ast.Name) and not node.target.id.startswith("_"):
            names[node.target.id] = None
        elif isinstance(node, ast.AnnAssign) and isinstance(node.target, ast.Name) and node.target.id == "__version__":
            names["__version__"] = None
    return names


def documented(obj):
    return bool((inspect.getdoc(obj) or "").strip())


def main():
    stubs, out = Path(sys.argv[1]), Path(sys.argv[2])
    names = declared(stubs)
    module_doc = inspect.getdoc(vexilant) or ""
    check("the module has a docstring", bool(module_doc.strip()))
    missing_all = sorted(set(vexilant.__all__) - set(names))
    check("every name of __all__ is in the stubs", not missing_all, ", ".join(missing_all))
    undocumented = []
    for name, members in sorted(names.items()):
        if not hasattr(vexilant, name):
            undocumented.append(f"{name} (in the stubs, not in the module)")
            continue
        value = getattr(vexilant, name)
        if members is None and not callable(value):
            # A value has no docstring of its own: the module's says what it is.
            if name not in module_doc:
                undocumented.append(f"{name} (a value the module's docstring does not name)")
        elif not documented(value):
            undocumented.append(name)
        for member in members or ():
            if member.startswith("_") and not (member.startswith("__") and member.endswith("__")):
                continue
            if member == "__hash__" or (member == "__init__" and documented(value)):
                continue
            attribute = inspect.getattr_static(value, member, None)
            if attribute is None:
                # An instance attribute (InvalidValue.parameter, ...): the class's docstring names it.
                if member not in (inspect.getdoc(value) or ""):
                    undocumented.append(f"{name}.{member} (not named in {name}'s docstring)")
            elif not documented(getattr(value, member, None)):
                undocumented.append(f"{name}.{member}")
    check(f"every public name of the {len(names)} in the stubs is documented", not undocumented,
          ", ".join(undocumented))

    out.mkdir(parents=True, exist_ok=True)
    html = pydoc.HTMLDoc()
    (out / "vexilant.html").write_text(html.page(pydoc.describe(vexilant), html.document(vexilant, "vexilant")))
    (out / "vexilant.txt").write_text(pydoc.render_doc(vexilant, renderer=pydoc.plaintext))
    text = (out / "vexilant.txt").read_text()
    # pydoc shows __version__ as the module's VERSION.
    absent = [name for name in vexilant.__all__ if name not in text and name != "__version__"]
    check(f"the reference {out / 'vexilant.html'} names every name of __all__", not absent, ", ".join(absent))
    check.finish()


if __name__ == "__main__":
    main()
