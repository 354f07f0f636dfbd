// Writes a ZIP archive with Go's archive/zip for the writers test.
//
// usage: gozip OUT COUNT [START]
//
// COUNT empty members named member00000 on, then two members with data.
// With START, the archive begins START bytes into OUT (a sparse hole in
// front) and its offsets count from the file's start, so START above 4 GiB
// gives offsets that only ZIP64 can hold.
package main

import (
	"archive/zip"
	"fmt"
	"io"
	"os"
	"strconv"
	"strings"
)

func main() {
	if err := run(os.Args[1:]); err != nil {
		fmt.Fprintln(os.Stderr, "gozip:", err)
		os.Exit(1)
	}
}

func run(args []string) error {
	if len(args) < 2 || len(args) > 3 {
		return fmt.Errorf("usage: gozip OUT COUNT [START]")
	}
	count, err := strconv.Atoi(args[1])
	if err != nil {
		return err
	}
	var start int64
	if len(args) == 3 {
		if start, err = strconv.ParseInt(args[2], 10, 64); err != nil {
			return err
		}
	}
	out, err := os.Create(args[0])
	if err != nil {
		return err
	}
	defer out.Close()
	if _, err = out.Seek(start, io.SeekStart); err != nil {
		return err
	}
	archive := zip.NewWriter(out)
	archive.SetOffset(start)
	for i := 0; i < count; i++ {
		if _, err = archive.CreateHeader(&zip.FileHeader{Name: fmt.Sprintf("member%05d", i)}); err != nil {
			return err
		}
	}
	for _, member := range []struct {
		name   string
		method uint16
		data   string
	}{
		{"stored.txt", zip.Store, "stored bytes\n"},
		{"dir/deflated.txt", zip.Deflate, strings.Repeat("deflated text ", 500)},
	} {
		w, err := archive.CreateHeader(&zip.FileHeader{Name: member.name, Method: member.method})
		if err != nil {
			return err
		}
		if _, err = io.WriteString(w, member.data); err != nil {
			return err
		}
	}
	return archive.Close()
}
