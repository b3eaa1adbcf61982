// A program for the editing check of tests/asm_edit.sh: lambdas, a record,
// a string switch, try/catch/finally and loops, so that its methods carry
// stack map frames, bootstrap methods, nests and inner classes.
import java.util.ArrayList;
import java.util.List;
import java.util.function.IntUnaryOperator;

public class Edits {
  record Point(int x, int y) {
    int sum() { return x + y; }
  }

  static String kind(String word) {
    switch (word) {
    case "one": return "first";
    case "two": return "second";
    default: return "other";
    }
  }

  static int divide(int a, int b) {
    int r = -1;
    try {
      r = a / b;
    } catch (ArithmeticException e) {
      r = -2;
    } finally {
      r += 100;
    }
    return r;
  }

  public static void main(String[] args) {
    System.out.println("Hello");
    IntUnaryOperator twice = v -> v * 2;
    List<Point> points = new ArrayList<>();
    for (int i = 0; i < 4; i++)
      points.add(new Point(i, twice.applyAsInt(i)));
    int total = 0;
    for (Point p : points)
      total += p.sum();
    System.out.println(total);
    for (String w : new String[] {"one", "two", "three"})
      System.out.println(kind(w));
    System.out.println(divide(7, 2));
    System.out.println(divide(7, 0));
    System.out.println(points.get(3));
  }
}
