"""The single-condition benchmark's scripts (bench/truth/) as modules: their
file names are those of this folder's, so they are loaded by path."""
import importlib.util
import os

TRUTH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "truth")


def load(name):
    """bench/truth/<name>.py as a module of its own name, truth_<name>."""
    spec = importlib.util.spec_from_file_location(f"truth_{name}", os.path.join(TRUTH, f"{name}.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module
