# Builds the extension of the vexilant package with the project's CMake build (called by pip/build).
# SPDX-License-Identifier: MIT
#
# The extension is the CMake target _vexilant of the project one folder up, configured for it alone
# (Release, no viewer, no tests). VEXILANT_CMAKE_BUILD_DIR names a build folder to use (and keep);
# otherwise it is made under setuptools' temporary folder.
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
PROJECT = HERE.parent


def project_version():
    text = (PROJECT / "CMakeLists.txt").read_text()
    match = re.search(r"project\(vexilant VERSION ([0-9.]+)", text)
    if match is None:
        raise RuntimeError("the version is not found in CMakeLists.txt's project()")
    return match.group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = Path(os.environ.get("VEXILANT_CMAKE_BUILD_DIR") or Path(self.build_temp).resolve() / "cmake")
        build.mkdir(parents=True, exist_ok=True)
        generator = ["-G", "Ninja"] if shutil.which("ninja") else []
        subprocess.run(["cmake", "-S", str(PROJECT), "-B", str(build), *generator,
                        "-DCMAKE_BUILD_TYPE=Release", "-DVEXILANT_QT=OFF", "-DBUILD_TESTING=OFF",
                        "-DVEXILANT_MAN=OFF", "-DVEXILANT_PYTHON=ON", f"-DPython_EXECUTABLE={sys.executable}"],
                       check=True)
        jobs = os.environ.get("VEXILANT_JOBS") or str(os.cpu_count() or 1)
        subprocess.run(["cmake", "--build", str(build), "--target", "_vexilant", "--parallel", jobs], check=True)
        built = sorted((build / "python" / "vexilant").glob("_vexilant*.so"))
        if len(built) != 1:
            raise RuntimeError(f"expected one built module in {build / 'python' / 'vexilant'}, found {built}")
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], target)


setup(version=project_version(),
      ext_modules=[Extension("vexilant._vexilant", sources=[])],
      cmdclass={"build_ext": CMakeBuild})
